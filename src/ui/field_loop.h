// The edit of one screen field, shared by every screen: edit it, read how it was left, store the
// value, refuse it or show it again. A screen keeps only its table of fields and its exceptions.
#pragma once

#include <functional>
#include <string>

#include "ui/input_field.h"
#include "ui/ui.h"

namespace zebri {

// Where a field's value lives, and a screen's exceptions to the plain edit.
struct FieldHooks {
  double* number = nullptr;      // a number field's stored value
  std::string* text = nullptr;   // a text field's
  std::function<void()> prompt;  // after the help line, before every edit; may be empty
  // Runs once the value is stored (also on a field left unchanged), before the check; may
  // complete the stored value.
  std::function<void(const FieldResult&)> complete;
  bool showUnchanged = true;  // a field left unchanged is shown again too
};

enum class FieldMove { Back, Forward };

// Edits the field until it is left unchanged or with a value that it accepts. A refused value
// beeps and stays stored, and the field is blanked and edited again. A field left with a value
// (or unchanged, with showUnchanged) is blanked and shows its stored value. Up gives Back, Down
// and Enter give Forward; Esc leaves through the editors' Jump.
FieldMove EditScreenField(Ui& ui, const FieldSpec& field, const FieldHooks& hooks);

}  // namespace zebri
