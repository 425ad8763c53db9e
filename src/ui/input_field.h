// The one record shared by the field editors and the screens that call them.
#pragma once

#include <string>

namespace zebri {

struct InputField {
  int row = 1;
  int column = 1;  // first cell on entry; the cursor's last column after the call
  int width = 0;
  int maxIntegerPlaces = 0;  // numeric fields: digits before the point, a minus sign included
  std::string blankMask;     // width blanks
  std::string exitCode;      // "" accepted, "1" back unchanged, "2" on unchanged, "3" accepted+back
  double numberValue = 0;
  std::string textValue;
  std::string enterOnUntouched;  // "AN" when left with Enter without any key pressed
};

// Sets the field up for the next edit: its place, width and integer places, a blank mask of its
// width and an empty exit code.
inline void PrepareField(InputField& f, int row, int column, int width, int maxIntegerPlaces = 0) {
  f.row = row;
  f.column = column;
  f.width = width;
  f.maxIntegerPlaces = maxIntegerPlaces;
  f.blankMask.assign(static_cast<std::size_t>(width), ' ');
  f.exitCode.clear();
}

}  // namespace zebri
