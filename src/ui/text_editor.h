// The text field editor: the numeric editor's key loop with the rules of free text.
#pragma once

#include "ui/ui.h"

namespace zebri {

// Edits the text field ui.field describes; its exit and Esc as EditNumberField. An accepted
// field sets textValue: its characters without any code 32; a typed blank is stored as 255.
// There is no check and no message; enterOnUntouched is left as it was.
void EditTextField(Ui& ui);

}  // namespace zebri
