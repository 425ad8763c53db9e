// The shared state of the screens: the console, the colour scheme, the footer texts, the input
// field record and the input-error mode.
#pragma once

#include <string>

#include "ui/colours.h"
#include "ui/console.h"
#include "ui/input_field.h"
#include "ui/screen.h"

namespace zebri {

struct Ui {
  explicit Ui(Console& c) : con(c) {}
  Console& con;
  ColourScheme colours = kMonochromeScheme;
  FooterTexts footers = MakeFooterTexts();
  VideoState video;
  InputField field;
  std::string inWageForm = "0";  // "1" while the wage case form is open: input errors only beep
  int exitStatus = 0;            // 1 when the program ends through an error
};

}  // namespace zebri
