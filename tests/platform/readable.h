// Terminal output spelled out for failure messages: "Esc [ 3 4 m".
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace zebri::test {

inline std::string Readable(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (!out.empty()) out += ' ';
    if (b == 27) {
      out += "Esc";
    } else if (b > 32 && b < 127) {
      out += ch;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

}  // namespace zebri::test
