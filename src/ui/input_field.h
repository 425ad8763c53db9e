// The one record shared by the field editors and the screens that call them.
#pragma once

#include <string>

namespace zebri {

// How a field was left.
enum class FieldExit {
  Accepted,         // forward with a value (numberValue, textValue set)
  BackUnchanged,    // Up on the untouched field
  OnUnchanged,      // Down or Enter on the untouched field
  AcceptedAndBack,  // Up with a value
};

struct InputField {
  int row = 1;
  int column = 1;  // first cell on entry; the cursor's last column after the call
  int width = 0;
  int maxIntegerPlaces = 0;  // numeric fields: digits before the point, a minus sign included
  std::string blankMask;     // width blanks
  FieldExit exit = FieldExit::Accepted;
  double numberValue = 0;
  std::string textValue;
  bool enterOnUntouched = false;  // left with Enter without any key pressed
};

// Sets the field up for the next edit: its place, width and integer places, a blank mask of its
// width and the exit reset to Accepted.
inline void PrepareField(InputField& f, int row, int column, int width, int maxIntegerPlaces = 0) {
  f.row = row;
  f.column = column;
  f.width = width;
  f.maxIntegerPlaces = maxIntegerPlaces;
  f.blankMask.assign(static_cast<std::size_t>(width), ' ');
  f.exit = FieldExit::Accepted;
}

}  // namespace zebri
