/*
 * Runs one field's edit in rounds: the editor reports how it was left, then the value is stored,
 * completed and checked, and only a refused number starts another round.
 */
#include "ui/field_loop.h"

#include "text/number_text.h"
#include "ui/number_editor.h"
#include "ui/text_editor.h"

namespace zebri {

namespace {

void Blank(Console& con, const FieldSpec& field) {
  con.locate(field.row, field.inputColumn);
  con.write(std::string(static_cast<std::size_t>(field.width), ' '));
}

}  // namespace

FieldMove EditScreenField(Ui& ui, const FieldSpec& field, const FieldHooks& hooks) {
  Console& con = ui.con;
  for (;;) {
    if (!field.help.empty()) WriteStatusLine(ui, 3, field.help);
    if (hooks.prompt) hooks.prompt();
    const FieldResult in = field.text ? EditTextField(ui, field) : EditNumberField(ui, field);

    // Up on an untouched field leaves before the complete hook and the check, so a stored number
    // outside the accepted values does not hold the user here.
    if (in.exit == FieldExit::BackUnchanged) return FieldMove::Back;
    const bool changed = in.exit != FieldExit::OnUnchanged;
    if (changed) {
      if (field.text) *hooks.text = in.text;
      else *hooks.number = in.number;
    }
    if (hooks.complete) hooks.complete(in);
    // Tests the stored number, not in.number, which is still 0 for an untouched field.
    if (!field.text && !field.accepted.takes(*hooks.number)) {
      con.beep();
      Blank(con, field);
      continue;
    }
    if (changed || hooks.showUnchanged) {
      Blank(con, field);
      con.locate(field.row, field.displayColumn);
      con.write(field.text ? *hooks.text : FormatMasked(field.mask, *hooks.number));
    }
    return in.exit == FieldExit::AcceptedAndBack ? FieldMove::Back : FieldMove::Forward;
  }
}

}  // namespace zebri
