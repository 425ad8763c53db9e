// The edit of one screen field, shared by every screen: edit it, read how it was left, store the
// value, refuse it or show it again. A screen keeps only its table of fields and its exceptions.
#pragma once

#include <functional>
#include <string>

#include "ui/ui.h"

namespace zebri {

// Where a field sits and which editor edits it.
struct FieldPlace {
  int row;
  int inputColumn;  // first cell of the input
  int width;
  int maxIntegerPlaces;  // numeric fields: digits before the point, a minus sign included
  int displayColumn;     // where the stored value is shown
  bool text = false;     // the text editor instead of the numeric one
};

// A screen's part in the edit of one of its fields.
struct FieldHooks {
  std::function<void()> prompt;                  // before every edit (a help line); may be empty
  std::function<void(const InputField&)> store;  // takes the value the field was left with
  // Checks the stored value, and may complete it; false refuses it. Empty: every value is taken.
  std::function<bool(const InputField&)> accept;
  std::function<std::string()> shown;  // the stored value as the field shows it
  bool showUnchanged = true;           // a field left unchanged is shown again too
};

// Hooks for a numeric field that stores into `value` and shows it in `mask`.
FieldHooks NumberHooks(double& value, const char* mask);

enum class FieldMove { Back, Forward };

// Edits the field until it is left unchanged or with a value that the screen accepts. A refused
// value beeps and stays stored, and the field is blanked and edited again. A field left with a
// value (or unchanged, with showUnchanged) is blanked and shows its stored value. Up gives Back,
// Down and Enter give Forward; Esc leaves through the editors' Jump.
FieldMove EditScreenField(Ui& ui, const FieldPlace& place, const FieldHooks& hooks);

}  // namespace zebri
