/*
 * Checks the code page conversions in both directions, first on chosen glyphs, then on all 256
 * bytes through UTF-8 and back.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include "platform/terminal_render.h"

namespace zebri {
namespace {

TEST(Cp437Test, GlyphSpotChecks) {
  // clang-format off
  const std::pair<int, char32_t> cases[] = {
      {0, U' '},         {32, U' '},        {1, U'\u263A'},   {27, U'\u2190'},
      {127, U'\u2302'},  {132, U'\u00E4'},  {148, U'\u00F6'}, {129, U'\u00FC'},
      {225, U'\u00DF'},  {142, U'\u00C4'},  {153, U'\u00D6'}, {154, U'\u00DC'},
      {201, U'\u2554'},  {205, U'\u2550'},  {187, U'\u2557'}, {186, U'\u2551'},
      {200, U'\u255A'},  {188, U'\u255D'},  {204, U'\u2560'}, {185, U'\u2563'},
      {218, U'\u250C'},  {196, U'\u2500'},  {191, U'\u2510'}, {179, U'\u2502'},
      {192, U'\u2514'},  {217, U'\u2518'},  {255, U'\u00A0'},
  };
  // clang-format on
  for (auto [byte, glyph] : cases) {
    EXPECT_EQ(kCp437Glyphs[byte], glyph) << byte;
    if (byte != 0) { EXPECT_EQ(Cp437FromUnicode(glyph), byte) << byte; }
  }
  EXPECT_EQ(Cp437FromUnicode(U'\u20AC'), -1);  // the euro sign is not in the code page
}

TEST(Cp437Test, EveryByteSurvivesTheRoundTrip) {
  // b is an int because a byte counter would wrap from 255 to 0 and never end the loop.
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string utf8 = Utf8FromCp437(byte);
    // The string converter and the one for single bytes must give the same text.
    EXPECT_EQ(utf8, GlyphUtf8(static_cast<std::uint8_t>(b))) << b;
    // Byte 0 shows as a blank, and a blank comes back as 32.
    EXPECT_EQ(Cp437(utf8), b == 0 ? std::string(" ") : byte) << b;
  }
  // The expected literal is split after \xE1 because a hex escape takes every hex digit that
  // follows, so the e of Größe would become part of it.
  EXPECT_EQ(Cp437("Lohnsteuer für Größe ÄÖÜ"),
            "Lohnsteuer f\x81r Gr\x94\xE1"
            "e \x8E\x99\x9A");
}

}  // namespace
}  // namespace zebri
