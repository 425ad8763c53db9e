// The one record shared by the field editors and the screens that call them.
#pragma once

#include <string>

namespace zebri {

struct InputField {
  int row = 1;
  int column = 1;             // first cell on entry; the cursor's last column after the call
  int width = 0;
  int maxIntegerPlaces = 0;   // numeric fields: digits before the point, a minus sign included
  std::string blankMask;      // width blanks
  std::string exitCode;       // "" accepted, "1" back unchanged, "2" on unchanged, "3" accepted+back
  double numberValue = 0;
  std::string textValue;
  std::string enterOnUntouched;  // "AN" when left with Enter without any key pressed
};

}  // namespace zebri
