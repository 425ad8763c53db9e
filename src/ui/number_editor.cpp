#include "ui/number_editor.h"

#include <charconv>
#include <string_view>

#include "platform/cp437.h"
#include "platform/key.h"
#include "text/number_text.h"
#include "ui/navigation.h"

namespace zebri {
namespace {

// One call of an editor: the cursor's place in the field and the two modes.
struct FieldEdit {
  Console& con;
  const FieldSpec& f;
  int startColumn;
  int position = 1;  // 1 .. width + 1
  bool insertMode = false;
  bool lastKeyWasEdit = false;

  int lastColumn() const { return startColumn + f.width - 1; }
  int cursorColumn() const { return startColumn + position - 1; }
  bool onFirstCell() const { return position == 1; }

  void moveTo(int p) { position = p; }
  void writeAt(int col, std::string_view text) {
    con.locate(f.row, col);
    con.write(text);
  }
  void wipe() { writeAt(startColumn, std::string(static_cast<std::size_t>(f.width), ' ')); }

  // The characters right of the cursor move one cell left; the last cell becomes a blank.
  void deleteUnderCursor() {
    if (position > f.width) return;
    const int col = cursorColumn();
    writeAt(col, con.textAt(f.row, col + 1, lastColumn() - col) + ' ');
  }

  void place(std::uint8_t ch) {
    if (position > f.width) return;
    const int col = cursorColumn();
    // Insert: the cells from the cursor to the second-to-last move right; the last one is lost.
    if (insertMode) writeAt(col + 1, con.textAt(f.row, col, lastColumn() - col));
    writeAt(col, std::string(1, static_cast<char>(ch)));
    moveTo(position + 1);
  }

  // Left, Right, Del, Ins and the other special keys, Backspace and Ctrl+G.
  void editingKey(Key key) {
    if (key.special()) {
      switch (key.scan) {
        case scan::Left:
          if (position > 1) moveTo(position - 1);
          break;
        case scan::Right:
          if (position < f.width) moveTo(position + 1);
          break;
        case scan::Del: deleteUnderCursor(); break;
        case scan::Ins: insertMode = !insertMode; break;
        default: break;
      }
    } else if (key.ch == keych::CtrlG) {
      deleteUnderCursor();
    } else if (key.ch == keych::Backspace && position > 1) {
      con.showCursor(false);
      moveTo(position - 1);
      deleteUnderCursor();
    }
    lastKeyWasEdit = true;
  }
};

enum class Leave { Up, Down, Enter };

// The footer line's report of an input error, or a beep only for a beep-only field.
void ReportInputError(Ui& ui, const FieldSpec& field, std::string_view message) {
  Console& con = ui.con;
  con.beep();
  if (field.beepOnly) return;
  con.print(kFooterRow, 3, ui.footers.footerBlank);
  con.setColours(ui.colours.status);
  con.print(kFooterRow, 3, message);
  con.print(kFooterRow, 53, Cp437("                      <─┘"));
  con.locate(kFooterRow, 78, true);
  con.waitKey();
  con.print(kFooterRow, 3, ui.footers.footerEscMenu);
  con.setColours(ui.colours.normal);
}

TypedKey ClassifyNumberKey(std::uint8_t ch) {
  if (ch == ',') ch = '.';
  if (IsDigit(ch) || ch == '.' || ch == '-') return {TypedAction::Place, ch, true};
  if (ch == keych::CtrlG || ch == keych::Backspace) return {TypedAction::Edit, ch, false};
  // Code 127 (Ctrl+Backspace) is a wrong key like any other: placed, it would show as a
  // symbol and the conversion would stop in front of it, dropping the digits behind it.
  return {TypedAction::Refuse, ch, false};
}

void RefuseNumberKey(Ui& ui, const FieldSpec& field) {
  ReportInputError(ui, field, Cp437("Es sind nur numerische Zeichen zulässig"));
}

// The check of the field's text from right to left; empty when it passes, else the message.
std::string NumberFieldError(std::string_view text, int maxIntegerPlaces) {
  bool minusSeen = false;
  bool pointSeen = false;
  int integerPlaces = 0;
  int allPlaces = 0;
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    const auto c = static_cast<std::uint8_t>(*it);
    if (c == '-') {
      if (minusSeen) return Cp437("Es ist nur 1 Minuszeichen am Anfang zulässig");
      minusSeen = true;
    } else if (c == '.') {
      if (pointSeen) return "Nur 1 Komma kann eingegeben werden";
      pointSeen = true;
    }
    const bool counted = IsDigit(c) || c == '-';
    if (counted && pointSeen) ++integerPlaces;
    if (counted || c == '.') ++allPlaces;
  }
  if (integerPlaces > maxIntegerPlaces || (integerPlaces == 0 && allPlaces > maxIntegerPlaces))
    return "zu viele Vorkommastellen oder falsche Eingabe";
  return {};
}

// An optional leading minus, digits, at most one point and further digits; the first character
// that cannot continue the number ends it. No digit gives 0, and so does a minus zero.
double FieldNumber(std::string_view text) {
  std::size_t n = 0;
  auto digits = [&] {
    while (n < text.size() && IsDigit(static_cast<std::uint8_t>(text[n]))) ++n;
  };
  if (n < text.size() && text[n] == '-') ++n;
  digits();
  if (n < text.size() && text[n] == '.') {
    ++n;
    digits();
  }
  double value = 0;
  std::from_chars(text.data(), text.data() + n, value);  // leaves 0 when there is no digit
  return value == 0 ? 0.0 : value;
}

bool TakeNumber(Ui& ui, const FieldSpec& field, FieldResult& result) {
  result.text = ReadFieldText(ui.con, field.row, field.inputColumn, field.width);
  const std::string error = NumberFieldError(result.text, field.maxIntegerPlaces);
  if (!error.empty()) {
    ReportInputError(ui, field, error);
    return false;
  }
  result.number = FieldNumber(result.text);
  return true;
}

constexpr FieldRules kNumberRules{ClassifyNumberKey, RefuseNumberKey, TakeNumber, true};

}  // namespace

std::string ReadFieldText(const Console& con, int row, int startColumn, int width) {
  std::string text;
  for (char c : con.textAt(row, startColumn, width))
    if (c != ' ') text += c;
  return text;
}

FieldResult EditFieldCells(Ui& ui, const FieldSpec& f, const FieldRules& rules) {
  FieldEdit e{ui.con, f, f.inputColumn};
  FieldResult result;

  for (;;) {
    ui.con.locate(f.row, e.cursorColumn(), true);
    const Key key = ui.con.waitKey();

    Leave leave = Leave::Enter;
    if (key.special()) {
      const bool upOrDown = key.scan == scan::Up || key.scan == scan::Down;
      if (upOrDown && !e.onFirstCell()) {
        ui.con.beep();
        continue;
      }
      if (!upOrDown) {
        // F1 is switched off on the first cell: not even an editing key there.
        if (!(key.scan == scan::F1 && e.onFirstCell())) e.editingKey(key);
        continue;
      }
      leave = key.scan == scan::Up ? Leave::Up : Leave::Down;
    } else if (key.ch != keych::Enter) {
      e.lastKeyWasEdit = false;
      if (key.ch == keych::Esc) throw Jump{Target::StartScreen};
      const TypedKey typed = rules.classify(key.ch);
      if (typed.action == TypedAction::Refuse) {
        rules.refuse(ui, f);
        continue;
      }
      if (typed.wipesField && e.onFirstCell()) e.wipe();
      if (typed.action == TypedAction::Edit) e.editingKey(key);
      if (typed.action == TypedAction::Place) e.place(typed.ch);
      continue;
    }

    // Leaving: untouched when the cursor is on the first cell and no editing key came since
    // the last typed key.
    if (!e.lastKeyWasEdit) {
      if (leave == Leave::Up) {
        result.exit = FieldExit::BackUnchanged;
        return result;
      }
      if (leave == Leave::Down || e.onFirstCell()) {
        result.exit = FieldExit::OnUnchanged;
        if (leave == Leave::Enter && rules.marksEnterOnUntouched) result.enterOnUntouched = true;
        return result;
      }
    }
    if (!rules.take(ui, f, result)) continue;
    result.exit = leave == Leave::Up ? FieldExit::AcceptedAndBack : FieldExit::Accepted;
    return result;
  }
}

FieldResult EditNumberField(Ui& ui, const FieldSpec& field) {
  return EditFieldCells(ui, field, kNumberRules);
}

}  // namespace zebri
