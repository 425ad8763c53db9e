// The installer's message boxes, as UTF-8 lines for the terminal: every row is two blanks and
// a double-line frame of 75 characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zebri::installer {

using Box = std::vector<std::string>;

// Characters on screen of a UTF-8 text.
std::size_t ScreenLength(std::string_view utf8);

// "  ║" + text filled with blanks to 73 characters + "║".
std::string BoxRow(std::string_view text);

Box WelcomeBox();
Box PromptBox();
Box CopyingBox();
Box ClosingBox();

}  // namespace zebri::installer
