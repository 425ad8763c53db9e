// The shared look of the screens: footer texts, clearing helpers, saving and restoring a
// rectangle of the screen.
#pragma once

#include <cstdint>
#include <string>

#include "ui/console.h"

namespace zebri {

// The footer line: help texts, messages and prompts; a key wait puts the cursor at its column 78.
inline constexpr int kFooterRow = 21;

// Texts written on the footer line in the status colours by many screens.
struct FooterTexts {
  std::string footerEscMenu;          // written at column 3
  std::string footerContinueCorrect;  // written at column 2
  std::string footerBlank;            // 76 blanks, at column 2 or 3
};

FooterTexts MakeFooterTexts();

// Colours 7 on 0, whole screen cleared, cursor to row 1, column 1.
void ClearScreenPlain(Console& con);
// 78 blanks from column 2 on rows 2, 3, 5 to 19 and the footer line, in the colours in effect.
void ClearFrameInterior(Console& con);
// 37 blanks from column 2 on rows 5 to 19, in the colours in effect.
void ClearLeftPanel(Console& con);

// Copies the rectangle's characters and attributes, row by row, into the two strings (which are
// replaced), and back. Neither moves the cursor or changes the colours in effect.
void SaveRegion(const Console& con, int top, int left, int rows, int cols, std::string& chars,
                std::string& attrs);
void RestoreRegion(Console& con, int top, int left, int rows, int cols, const std::string& chars,
                   const std::string& attrs);

}  // namespace zebri
