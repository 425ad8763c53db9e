// Colour pairs of the screens, chosen by the monitor type of the master data.
#pragma once

#include <cstdint>

namespace zebri {

// Foreground 0-15 (16 added for blinking), background 0-7, in the PC text palette.
struct ColourPair {
  int fg = 7;
  int bg = 0;
  friend constexpr bool operator==(ColourPair, ColourPair) = default;
};

// Attribute byte of a colour pair: background * 16 + foreground, plus 128 for blinking.
constexpr std::uint8_t AttributeOf(int fg, int bg) {
  return static_cast<std::uint8_t>(((bg & 7) << 4) | (fg & 15) | ((fg & 16) ? 0x80 : 0));
}

struct ColourScheme {
  ColourPair normal{7, 0};
  ColourPair highlight{0, 7};
  ColourPair title{7, 0};
  ColourPair popupFrame{7, 0};
  ColourPair popupText{7, 0};
  ColourPair resultLines{7, 0};
  ColourPair status{7, 0};
  friend constexpr bool operator==(const ColourScheme&, const ColourScheme&) = default;
};

inline constexpr ColourScheme kMonochromeScheme{};
inline constexpr ColourScheme kColourScheme{{15, 1}, {15, 4}, {14, 1}, {4, 1}, {14, 1}, {11, 1}, {10, 1}};

// 2 sets the colour values, 1 the monochrome ones (the type rounded to the nearest whole number);
// any other value leaves the scheme unchanged.
void SetColourScheme(ColourScheme& scheme, double monitorType);

}  // namespace zebri
