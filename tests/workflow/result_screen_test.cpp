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
      {"net 1953.27 to gross", 5, NetMonthClassOne("1953.27"),
       {"   2999.99", "", "", "", "", "", "", "   1953.27", "      0.00", "   1953.27"}},
  };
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

}  // namespace
}  // namespace zebri
