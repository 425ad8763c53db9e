// Code page 437: the glyph of every byte, and the way back from Unicode.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zebri {

// Unicode code point of the glyph shown for each byte (0 and 32 as a blank, 255 as a no-break
// space, 1-31 and 127 as the display symbols).
extern const std::array<char32_t, 256> kCp437Glyphs;

// The byte whose glyph is the code point, or -1. Blank maps to 32, no-break space to 255.
int Cp437FromUnicode(char32_t cp);

// Converts UTF-8 text to CP437; characters the code page lacks become '?'.
std::string Cp437(std::string_view utf8);

// Converts CP437 bytes to UTF-8 through the glyph table.
std::string Utf8FromCp437(std::string_view cp437);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace zebri
