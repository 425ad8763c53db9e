// PC key codes: a character (1-255), or the zero character followed by a scan code.
#pragma once

#include <cstdint>
#include <ostream>

namespace zebri {

struct Key {
  std::uint8_t ch = 0;    // character code; 0 for a special key
  std::uint8_t scan = 0;  // scan code of a special key

  static constexpr Key Char(std::uint8_t c) { return Key{c, 0}; }
  static constexpr Key Special(std::uint8_t s) { return Key{0, s}; }

  constexpr bool special() const { return ch == 0; }
  // Several screens look only at the last character of the key's code.
  constexpr std::uint8_t last() const { return ch == 0 ? scan : ch; }

  friend constexpr bool operator==(Key, Key) = default;
};

// Scan codes of the special keys.
namespace scan {
inline constexpr std::uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66, F9 = 67,
                              F10 = 68;
inline constexpr std::uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80,
                              PgDn = 81, Ins = 82, Del = 83;
}  // namespace scan

// Character codes with a meaning of their own.
namespace keych {
inline constexpr std::uint8_t CtrlG = 7, Backspace = 8, Tab = 9, Enter = 13, Esc = 27;
}  // namespace keych

inline std::ostream& operator<<(std::ostream& os, Key k) {
  if (k.special()) return os << "Key{0," << int(k.scan) << "}";
  return os << "Key{" << int(k.ch) << "}";
}

}  // namespace zebri
