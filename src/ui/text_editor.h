// The text field editor: the numeric editor's key loop with the rules of free text.
#pragma once

#include "ui/input_field.h"
#include "ui/ui.h"

namespace zebri {

// Edits the text field; its exit and Esc as EditNumberField. A field left with a value gives its
// characters without any code 32; a typed blank is stored as 255. There is no check and no
// message, and enterOnUntouched stays false.
FieldResult EditTextField(Ui& ui, const FieldSpec& field);

}  // namespace zebri
