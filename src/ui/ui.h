// The shared state of the screens: the console, the colour scheme and the footer texts.
#pragma once

#include <string>
#include <string_view>

#include "ui/colours.h"
#include "ui/console.h"
#include "ui/screen.h"

namespace zebri {

struct Ui {
  explicit Ui(Console& c) : con(c) {}
  Console& con;
  ColourScheme colours = kMonochromeScheme;
  FooterTexts footers = MakeFooterTexts();
  int exitStatus = 0;  // 1 when the program ends through an error
};

// Writes a text on the footer line in the status colours, then switches back to the
// normal colours.
inline void WriteStatusLine(Ui& ui, int col, std::string_view text) {
  ui.con.setColours(ui.colours.status);
  ui.con.print(kFooterRow, col, text);
  ui.con.setColours(ui.colours.normal);
}

// " ESC  ==>  Hauptmenü" on the footer line.
inline void WriteEscMenuFooter(Ui& ui) { WriteStatusLine(ui, 3, ui.footers.footerEscMenu); }

}  // namespace zebri
