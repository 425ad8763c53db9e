// The names of the files prn2pdf writes.
#include "pdf/output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zebri::pdf {
namespace {

// The number has at least two digits and as many as the count: 1 of 8 gives 01, 7 of 120 gives
// 007. Umlauts are spelled out, and other runs of signs and blanks become one dash. A long title
// ends at a whole word, here after 34 characters; a title with nothing usable is left out with its
// dash.
TEST(SplitName, NumberAndShortTitle) {
  struct Case {
    std::string output;
    std::size_t number, count;
    std::string title;  // CP437
    std::string name;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"pay.pdf",      1, 8,   "Lohnabrechnung M\x84rz",           "pay-01-Lohnabrechnung-Maerz.pdf"},
      {"pay.pdf",      7, 120, "allgemeine Tabelle Monat '93",     "pay-007-allgemeine-Tabelle-Monat-93.pdf"},
      {"dir/OUT.PDF",  2, 2,   "\x8e\x99\x9a \x84\x94\x81\xe1 / *?", "dir/OUT-02-AeOeUe-aeoeuess.pdf"},
      {"ohne",         1, 1,   "",                                 "ohne-01.pdf"},
      {"x.pdf",        1, 1,   "---",                              "x-01.pdf"},
      {"x.pdf",        1, 1,   "Sehr lange Ueberschrift mit vielen Woertern darin", "x-01-Sehr-lange-Ueberschrift-mit-vielen.pdf"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(SplitName(c.output, c.number, c.count, c.title), c.name) << c.title;
}

}  // namespace
}  // namespace zebri::pdf
