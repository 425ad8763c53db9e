// The field editors: the key loop they share, and the numeric field editor built on it.
// The screen cells are the edit buffer: the caller draws the field's content, the editor changes
// the cells in place and reads them back when the field is left with a value.
#pragma once

#include <cstdint>
#include <string>

#include "ui/input_field.h"
#include "ui/ui.h"

namespace zebri {

// Edits the numeric field from its first cell; the caller has drawn its content. The result
// tells how it was left; OnUnchanged by Enter sets enterOnUntouched. Input errors beep, and
// unless the field is beep-only also show a message on the footer line and wait for a key.
// Esc throws Jump{Target::StartScreen}.
FieldResult EditNumberField(Ui& ui, const FieldSpec& field);

// What a typed key other than Enter and Esc does in a field.
enum class TypedAction {
  Place,   // written into the field, over the cell or inserted
  Edit,    // Backspace or Ctrl+G: an editing key
  Ignore,  // taken, but not placed
  Refuse,  // refused: reported, the field does not change
};

struct TypedKey {
  TypedAction action;
  std::uint8_t ch;  // the character to place
  bool wipesField;  // typed on the first cell, it wipes the field first
};

// Where the two editors differ.
struct FieldRules {
  TypedKey (*classify)(std::uint8_t ch);
  void (*refuse)(Ui& ui, const FieldSpec& field);
  // Reads the field that is being left with a value into the result; false when it reported
  // an input error and the edit goes on.
  bool (*take)(Ui& ui, const FieldSpec& field, FieldResult& result);
  bool marksEnterOnUntouched;  // Enter on the untouched first cell sets enterOnUntouched
};

// The key loop of both editors.
FieldResult EditFieldCells(Ui& ui, const FieldSpec& field, const FieldRules& rules);

// The field's characters left to right; cells holding a blank (code 32) are dropped.
std::string ReadFieldText(const Console& con, int row, int startColumn, int width);

}  // namespace zebri
