#include "ui/text_editor.h"

#include "platform/key.h"
#include "ui/number_editor.h"

namespace zebri {
namespace {

// A typed blank becomes 255, which shows as an empty cell but survives the reading, which drops
// every code 32. The double quote is refused: the fund names are kept in Stamm.dat between
// quotes, and one rule serves every text field. Codes 16 to 31 are placed like any character
// and show as their symbols.
TypedKey ClassifyTextKey(std::uint8_t ch) {
  if (ch == ' ') ch = 0xFF;
  if (ch == keych::CtrlG || ch == keych::Backspace) return {TypedAction::Edit, ch, false};
  if (ch == '"') return {TypedAction::Refuse, ch, false};
  if (ch >= 16) return {TypedAction::Place, ch, true};
  // 1-6, 9-12, 14, 15 (Tab among them) are not placed, yet still wipe the field on the first cell.
  return {TypedAction::Ignore, ch, true};
}

void RefuseTextKey(Ui& ui, const FieldSpec&) { ui.con.beep(); }

bool TakeText(Ui& ui, const FieldSpec& field, FieldResult& result) {
  result.text = ReadFieldText(ui.con, field.row, field.inputColumn, field.width);
  return true;
}

constexpr FieldRules kTextRules{ClassifyTextKey, RefuseTextKey, TakeText, false};

}  // namespace

FieldResult EditTextField(Ui& ui, const FieldSpec& field) { return EditFieldCells(ui, field, kTextRules); }

}  // namespace zebri
