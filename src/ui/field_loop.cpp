#include "ui/field_loop.h"

#include "text/number_text.h"
#include "ui/number_editor.h"
#include "ui/text_editor.h"

namespace zebri {

namespace {

void Blank(Console& con, const FieldPlace& place, const InputField& in) {
  con.locate(place.row, place.inputColumn);
  con.write(in.blankMask);
}

}  // namespace

FieldHooks NumberHooks(double& value, const char* mask) {
  FieldHooks h;
  h.store = [&value](const InputField& in) { value = in.numberValue; };
  h.shown = [&value, mask] { return FormatMasked(mask, value); };
  return h;
}

FieldMove EditScreenField(Ui& ui, const FieldPlace& place, const FieldHooks& hooks) {
  Console& con = ui.con;
  InputField& in = ui.field;
  for (;;) {
    if (hooks.prompt) hooks.prompt();
    PrepareField(in, place.row, place.inputColumn, place.width, place.maxIntegerPlaces);
    if (place.text) EditTextField(ui);
    else EditNumberField(ui);

    const FieldExit exit = in.exit;
    if (exit == FieldExit::BackUnchanged) return FieldMove::Back;
    const bool changed = exit != FieldExit::OnUnchanged;
    if (changed) hooks.store(in);
    if (hooks.accept && !hooks.accept(in)) {
      con.beep();
      Blank(con, place, in);
      continue;
    }
    if (changed || hooks.showUnchanged) {
      Blank(con, place, in);
      con.locate(place.row, place.displayColumn);
      con.write(hooks.shown());
    }
    return exit == FieldExit::AcceptedAndBack ? FieldMove::Back : FieldMove::Forward;
  }
}

}  // namespace zebri
