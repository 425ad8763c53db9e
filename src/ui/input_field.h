// One field as the editors and the field loop take it, and how an editor left it.
#pragma once

#include <string>

#include "engine/accepted_values.h"

namespace zebri {

// How a field was left.
enum class FieldExit {
  Accepted,         // forward with a value
  BackUnchanged,    // Up on the untouched field
  OnUnchanged,      // Down or Enter on the untouched field
  AcceptedAndBack,  // Up with a value
};

// A field of a screen: where it stands, what it holds and takes, and its help line.
struct FieldSpec {
  int row = 1;
  int inputColumn = 1;  // first cell of the input
  int width = 0;
  int maxIntegerPlaces = 0;             // numbers: places before the point, a minus sign included
  int displayColumn = 1;                // where the stored value is shown
  bool text = false;                    // the text editor instead of the numeric one
  const char* mask = nullptr;           // numbers: how the stored value is shown
  AcceptedValues accepted = kAnyValue;  // checked on the stored value, changed or not
  std::string help = {};                // CP437, on the footer line at column 3 before every edit
  bool beepOnly = false;                // input errors only beep, without a footer message
};

// What an editor returns.
struct FieldResult {
  FieldExit exit = FieldExit::Accepted;
  double number = 0;              // a number field left with a value
  std::string text;               // the characters of a field left with a value, code 32 dropped
  bool enterOnUntouched = false;  // number fields: left with Enter without any key pressed
};

}  // namespace zebri
