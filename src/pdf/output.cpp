// The names of the files prn2pdf writes.
#include "pdf/output.h"

#include <algorithm>
#include <cctype>

namespace zebri::pdf {

// CP437 "ZEBRI '93: Übersicht" becomes "ZEBRI-93-Uebersicht": the colon and the blank after it
// share one '-'. A title without letters or digits gives an empty name.
std::string FileNameTitle(std::string_view title) {
  std::string name;
  auto add = [&](std::string_view part) {
    // No '-' at the start and never two in a row.
    if (part == "-" && (name.empty() || name.back() == '-')) return;
    name += part;
  };
  for (const char ch : title) {
    const auto b = static_cast<unsigned char>(ch);
    switch (b) {
      case 132: add("ae"); break;  // CP437 umlauts and sharp s
      case 148: add("oe"); break;
      case 129: add("ue"); break;
      case 142: add("Ae"); break;
      case 153: add("Oe"); break;
      case 154: add("Ue"); break;
      case 225: add("ss"); break;
      case '\'': break;  // '93 stays one word
      default:
        if ((b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) {
          name += ch;
        } else {
          add("-");
        }
    }
  }
  constexpr std::size_t kLongest = 40;
  if (name.size() > kLongest) {
    // The search includes position 40, so a '-' directly after 40 characters keeps all of them. A
    // single longer word is cut hard at 40.
    const std::size_t cut = name.rfind('-', kLongest);
    name.resize(cut == std::string::npos || cut == 0 ? kLongest : cut);
  }
  while (!name.empty() && name.back() == '-') name.pop_back();
  return name;
}

std::string SplitName(const std::string& output, std::size_t number, std::size_t count,
                      std::string_view title) {
  std::string base = output;
  if (base.size() >= 4) {
    std::string ext = base.substr(base.size() - 4);
    // The extension is compared in lower case, so OUT.PDF loses it as well.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".pdf" && (base.size() == 4 || base[base.size() - 5] != '/')) base.resize(base.size() - 4);
  }
  std::string digits = std::to_string(number);
  // Padding to the width of the count keeps the files in printing order when sorted by name: 07 of
  // 12, 007 of 120.
  const std::size_t width = std::max<std::size_t>(2, std::to_string(count).size());
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  const std::string words = FileNameTitle(title);
  return base + "-" + digits + (words.empty() ? "" : "-" + words) + ".pdf";
}

}  // namespace zebri::pdf
