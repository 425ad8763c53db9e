// The result block after a whole wage case typed through the form, the net-to-gross search as
// the screen shows it, and the result screen's keys.
#include <gtest/gtest.h>

#include "flow_fixture.h"

namespace zebri {
namespace {

using testing::Flow;
using testing::MonthClassOne;
using testing::NetMonthClassOne;
using testing::operator+;
using testing::Steps;
using testing::UpToTaxClass;

const std::string kGrossToNetHelp =
    "ESC = Hauptmenü  <D> = Drucken  <V> = Direktvers.   <──┘ Nächste Berechnung ";
const std::string kNetToGrossHelp =
    "ESC ==> Hauptmenü           <D> = Drucken           <──┘ Nächste Berechnung ";

// Rows 5 to 16 of the block, columns 69 to 78 (rows 12 and 15 are the lines).
struct ResultCase {
  const char* name;
  int entry;
  Steps steps;
  std::vector<std::string> amounts;  // rows 5-11, 13, 14, 16; "" is not compared
};

TEST(ResultScreen, BlockAfterAWholeCase) {
  // clang-format off
  const std::vector<ResultCase> cases = {
      {"3000 monthly class I", 1, MonthClassOne("3000"),
       {"   3000.00", "    441.50", "     39.73", "    201.00", "    265.50", "     94.50", "      4.50",
        "   1953.27", "      0.00", "   1953.27"}},
      {"with an advance of 200", 1, MonthClassOne("3000", "-200"),
       {"   3000.00", "    441.50", "     39.73", "    201.00", "    265.50", "     94.50", "      4.50",
        "   1953.27", "   -200.00", "   1753.27"}},
      {"5 days of 100", 1, Steps{"2", "5"} + Steps{"", "", "", "", "", "1", "", "", "500", "", "", ""},
       {"    500.00", "     73.55", "      6.61", "     33.50", "     44.25", "     15.75", "      0.75",
        "    325.59", "      0.00", "    325.59"}},
      {"a year of 36000", 1, Steps{"4", "", "", "", "", "", "1", "", "", "36000", "", "", ""},
       {"  36000.00", "   5298.00", "    476.82", "   2412.00", "   3186.00", "   1134.00", "      0.00",
        "  23493.18", "      0.00", "  23493.18"}},
      {"net 2000 to gross", 5, NetMonthClassOne("2000"),
       {"   3094.95", "", "", "", "", "", "", "   2000.00", "      0.00", "   2000.00"}},
      {"net 1500 to gross in class V", 5, UpToTaxClass() + Steps{"5", "", "", "1500", ""},
       {"   2747.02", "", "", "", "", "", "", "   1500.00", "      0.00", "   1500.00"}},
      {"net 1953.27 to gross", 5, NetMonthClassOne("1953.27"),
       {"   2999.99", "", "", "", "", "", "", "   1953.27", "      0.00", "   1953.27"}},
  };
  // clang-format on
  const int rows[] = {5, 6, 7, 8, 9, 10, 11, 13, 14, 16};
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.name);
    Flow f;
    f.menu(c.entry).keys(c.steps);
    EXPECT_FALSE(f.run());
    for (std::size_t i = 0; i < c.amounts.size(); ++i) {
      if (c.amounts[i].empty()) continue;
      EXPECT_EQ(f.amount(rows[i]), c.amounts[i]) << "row " << rows[i];
    }
    EXPECT_EQ(f.footer(), c.entry == 1 ? kGrossToNetHelp : kNetToGrossHelp);
    EXPECT_TRUE(f.dev.shownCursor.visible);
    EXPECT_EQ(f.p.con.row(), 21);
    EXPECT_EQ(f.p.con.col(), 78);
  }
}

// Every trial is shown with "Berechnung..." on the footer before the next one is computed.
TEST(ResultScreen, NetToGrossShowsEveryTrial) {
  Flow f;
  f.menu(5).keys(NetMonthClassOne("2000"));
  EXPECT_FALSE(f.run());
  const std::string working = std::string(31, ' ') + "Berechnung..." + std::string(32, ' ');
  std::vector<std::string> trials;
  for (std::size_t i = 0; i < f.dev.footers.size(); ++i)
    if (f.dev.footers[i] == working) trials.push_back(f.dev.grossWages[i]);
  ASSERT_EQ(trials.size(), 22u);
  EXPECT_EQ(trials.front(), "   3000.00");  // 1.5 times the wanted net wage
  EXPECT_EQ(trials.back(), "   3094.95");
  EXPECT_EQ(f.p.netSearch.trials, 22);
  // The form shows the wanted net wage again for the next calculation.
  EXPECT_EQ(f.p.wageCase.grossWage, 2000);
  EXPECT_EQ(f.text(16, 24, 10), "   2000.00");
}

// A wanted net wage that no gross wage pays ends the search with a message and a key.
TEST(ResultScreen, UnreachableNetWage) {
  Flow f;
  f.menu(5).keys(NetMonthClassOne("-100"));
  EXPECT_FALSE(f.run());
  EXPECT_EQ(f.footer(), testing::Padded(" Nettolohn nicht erreichbar - Taste drücken"));
  EXPECT_EQ(Utf8FromCp437(UnreachableMessage()), f.footer());
  EXPECT_EQ(f.p.con.attrAt(21, 3), AttributeOf(10, 1));
  EXPECT_EQ(f.dev.beeps, 1);
  EXPECT_EQ(f.amount(5), "      0.00");

  Flow after;
  after.menu(5).keys(NetMonthClassOne("-100")).typeOnly(" ");
  EXPECT_FALSE(after.run());
  EXPECT_EQ(after.footer(), kNetToGrossHelp);
  EXPECT_EQ(after.p.wageCase.grossWage, -100);
}

// The keys of the result screen in both modes; anything not listed is ignored.
TEST(ResultScreen, KeyWait) {
  struct Case {
    const char* name;
    int entry;
    std::vector<Key> keys;
    int fieldRow;  // the form's field afterwards; 0: still the key wait; -1: the start screen
  };
  const Key enter = Key::Char(13), up = Key::Special(scan::Up);
  // clang-format off
  const std::vector<Case> cases = {
      {"Enter: the wage field", 1, {enter}, 16},
      {"Enter, Up: the allowance", 1, {enter, up}, 14},
      {"Esc: the start screen", 1, {Key::Char(27)}, -1},
      {"V: the comparison's contribution field", 1, {Key::Char('V')}, 15},
      {"v: the same", 1, {Key::Char('v')}, 15},
      {"other keys", 1, {Key::Char('x'), Key::Special(scan::Down), Key::Char(' ')}, 0},
      {"v in net-to-gross mode", 5, {Key::Char('v')}, 0},
      {"Enter in net-to-gross mode", 5, {enter}, 16},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Flow f;
    f.menu(c.entry).keys(c.entry == 1 ? MonthClassOne("3000") : NetMonthClassOne("2000"));
    for (Key k : c.keys) f.press(k);
    EXPECT_FALSE(f.run());
    if (c.fieldRow > 0) {
      EXPECT_EQ(f.fieldRow(), c.fieldRow);
      EXPECT_EQ(f.fieldColumn(), 23);
      EXPECT_EQ(f.amount(13), c.entry == 1 ? "   1953.27" : "   2000.00");  // the block stays
    } else if (c.fieldRow == 0) {
      EXPECT_EQ(f.footer(), c.entry == 1 ? kGrossToNetHelp : kNetToGrossHelp);
      EXPECT_EQ(f.p.con.row(), 21);
    } else {
      EXPECT_EQ(f.text(21, 3, 16), "Bitte wählen Sie");
    }
    EXPECT_TRUE(f.sink.bytes.empty());
  }
}

}  // namespace
}  // namespace zebri
