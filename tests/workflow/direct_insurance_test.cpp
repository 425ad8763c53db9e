// The direct insurance comparison driven from the result screen: the result with the
// contribution, the savings window, Direkt.dat, the range checks, and the baseline wages in the
// wage case whenever the user can act.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <vector>

#include "flow_fixture.h"
#include "platform/files.h"
#include "text/number_text.h"

namespace zebri {
namespace {

using testing::Flow;
using testing::MonthClassOne;
using testing::operator+;
using testing::Steps;

const std::string kComparisonFooter =
    "ESC = Nettolohnberechnung <E> = Ersparnis anzeigen  <──┘ Nächste Berechnung ";
const std::string kWindowFooter =
    "<S>  Werte in ASCII-Datei speichern                       <──┘   weiter" + std::string(5, ' ');
const std::string kSavedFooter = "   ----- Daten wurden gespeichert ----" + std::string(9, ' ');
const Key kEnter = Key::Char(13), kEsc = Key::Char(27);

// A plain case (3000 monthly, class I, church tax, fund 1), then V and the two fields.
Flow& Compare(Flow& f, const std::string& contribution, const std::string& choice,
              const std::string& gross = "3000") {
  f.menu(1).keys(MonthClassOne(gross)).press(Key::Char('V')).keys({contribution, choice});
  return f;
}

std::vector<Cell> Rows5To19(const Console& con) {
  const auto& cells = con.cells();
  return {cells.begin() + CellIndex(5, 1), cells.begin() + CellIndex(20, 1)};
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

TEST(DirectInsurance, ResultWindowAndFile) {
  struct Case {
    const char* name;
    const char* contribution;
    const char* choice;
    std::vector<std::string> left;    // rows 5-11, 13, 14, 16 at column 28
    std::vector<std::string> window;  // rows 7, 8, 10, 13, 14, 15, 17 at column 60
    std::string contributionText;     // row 6, column 37
    std::string file;                 // "" is not compared
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"200 free of social insurance", "200", "0",
       {"   2800.00", "    383.75", "     34.53", "    187.60", "    247.80", "     88.20", "      4.20",
        "   1853.92", "      0.00", "   1853.92"},
       {"    481.23", "    418.28", "     62.95", "   1953.27", "   1853.92", "     32.10", "    131.45"},
       " 200.00",
       Lines({"    200.00", "    481.23", "    418.28", "     62.95", "   1953.27", "   1853.92",
              "     32.10", "     99.35"})},
      {"200 liable to social insurance", "200", "1",
       {"   2800.00", "    383.75", "     34.53", "    201.00", "    265.50", "     94.50", "      4.50",
        "   1816.22", "      0.00", "   1816.22"},
       {"    481.23", "    418.28", "     62.95", "   1953.27", "   1816.22", "     32.10", "    169.15"},
       " 200.00", ""},
      {"no contribution", "0", "0",
       {"   3000.00", "    441.50", "     39.73", "    201.00", "    265.50", "     94.50", "      4.50",
        "   1953.27", "      0.00", "   1953.27"},
       {"    481.23", "    481.23", "      0.00", "   1953.27", "   1953.27", "      0.00", "      0.00"},
       "   0.00", ""},
  };
  // clang-format on
  const int leftRows[] = {5, 6, 7, 8, 9, 10, 11, 13, 14, 16};
  const int windowRows[] = {7, 8, 10, 13, 14, 15, 17};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Flow f;
    Compare(f, c.contribution, c.choice);
    EXPECT_FALSE(f.run());
    for (std::size_t i = 0; i < c.left.size(); ++i)
      EXPECT_EQ(f.text(leftRows[i], 28, 10), c.left[i]) << "row " << leftRows[i];
    EXPECT_EQ(f.text(5, 3, 24), "Bruttoarbeitslohn.......");
    EXPECT_EQ(f.text(13, 5, 9), "NETTOLOHN");
    EXPECT_EQ(f.text(16, 5, 10), "AUSZAHLUNG");
    EXPECT_EQ(f.text(17, 28, 10), "==========");
    EXPECT_EQ(f.p.con.attrAt(8, 28), AttributeOf(11, 1));  // resultLines
    EXPECT_EQ(f.amount(13), "   1953.27");                 // the baseline's block stays
    EXPECT_EQ(f.footer(), kComparisonFooter);
    EXPECT_EQ(f.p.con.attrAt(21, 3), AttributeOf(10, 1));
    EXPECT_TRUE(f.dev.shownCursor.visible);
    EXPECT_EQ(f.p.con.row(), 21);
    EXPECT_EQ(f.p.con.col(), 78);
    // The wage case holds the baseline again; the result keeps the run with the contribution.
    EXPECT_EQ(f.p.wageCase.grossWage, 3000);
    EXPECT_EQ(f.p.wageCase.taxableWage, 3000);
    EXPECT_EQ(f.p.wageCase.insurableWage, 3000);
    EXPECT_EQ(FormatMasked("#######.##", f.p.wageResult.netWage), c.left[7]);

    Flow w;
    Compare(w, c.contribution, c.choice).press(Key::Char('e'));
    EXPECT_FALSE(w.run());
    EXPECT_EQ(w.text(6, 8, 29), "Direktversicherungsbeitrag = ");
    EXPECT_EQ(w.text(6, 37, 7), c.contributionText);
    for (std::size_t i = 0; i < c.window.size(); ++i)
      EXPECT_EQ(w.text(windowRows[i], 60, 10), c.window[i]) << "row " << windowRows[i];
    EXPECT_EQ(w.text(15, 8, 52), "zuzüglich pauschale Lohn- u. Kirchensteuer......:  +");
    EXPECT_EQ(w.text(17, 38, 18), "EFFEKTIVER AUFWAND");
    EXPECT_EQ(w.footer(), kWindowFooter);

    if (c.file.empty()) continue;
    Flow s;
    Compare(s, c.contribution, c.choice).press(Key::Char('E')).press(Key::Char('S'));
    EXPECT_FALSE(s.run());
    EXPECT_EQ(s.dir.read("Direkt.dat"), c.file);
    EXPECT_EQ(c.file.size(), 96u);
    EXPECT_EQ(s.footer(), kSavedFooter + kWindowFooter.substr(47));
    EXPECT_EQ(s.text(7, 60, 10), c.window[0]);  // the window stays
  }
}

// The window's frame: half blocks above and below, half-width bars at the sides, blank inside.
TEST(DirectInsurance, WindowFrame) {
  Flow f;
  Compare(f, "200", "0").press(Key::Char('E'));
  EXPECT_FALSE(f.run());
  EXPECT_EQ(f.p.con.textAt(5, 6, 67), std::string(67, '\xDC'));
  EXPECT_EQ(f.p.con.textAt(19, 6, 67), std::string(67, '\xDF'));
  for (int row = 6; row <= 18; ++row) {
    EXPECT_EQ(f.p.con.charAt(row, 6), 0xDD) << row;
    EXPECT_EQ(f.p.con.charAt(row, 72), 0xDE) << row;
    EXPECT_EQ(f.p.con.charAt(row, 7), ' ') << row;
  }
  EXPECT_EQ(f.p.con.textAt(12, 7, 65), std::string(65, ' '));
  EXPECT_EQ(f.p.con.attrAt(5, 6), AttributeOf(4, 1));   // popupFrame
  EXPECT_EQ(f.p.con.attrAt(7, 8), AttributeOf(14, 1));  // popupText
  EXPECT_EQ(f.text(10, 74, 5), "94.50");                // the right block beside it stays
}

// Any key but S closes the window and gives back every cell under it; the comparison's key
// wait follows with its footer.
TEST(DirectInsurance, ClosingTheWindowRestoresTheScreen) {
  Flow before;
  Compare(before, "200", "0");
  EXPECT_FALSE(before.run());
  const std::vector<Cell> under = Rows5To19(before.p.con);
  // clang-format off
  const std::vector<std::vector<Key>> closings = {
      {Key::Char('x')}, {kEnter}, {kEsc}, {Key::Char('s'), Key::Char('q')}, {Key::Special(scan::Down)}};
  for (const auto& keys : closings) {
    SCOPED_TRACE(keys.front());
    Flow f;
    Compare(f, "200", "0").press(Key::Char('E'));
    for (Key k : keys) f.press(k);
    EXPECT_FALSE(f.run());
    EXPECT_TRUE(Rows5To19(f.p.con) == under);
    EXPECT_EQ(f.footer(), kComparisonFooter);
    EXPECT_EQ(f.p.con.row(), 21);
    EXPECT_EQ(f.p.con.col(), 78);
  }
}

// Contributions above 4200, above the gross wage or below 0, and choices other than 0 and 1,
// beep and wipe the field, which is edited again.
TEST(DirectInsurance, RangeChecks) {
  struct Case {
    const char* name;
    const char* gross;
    Steps steps;  // after V
    int fieldRow;  // the field edited afterwards
    int beeps;
  };
  // clang-format on
  // clang-format off
  const std::vector<Case> cases = {
      {"4200 of 5000", "5000", {"4200"}, 16, 0},
      {"4200.01 of 5000", "5000", {"4200.01"}, 15, 1},
      {"3000 of 3000", "3000", {"3000"}, 16, 0},
      {"3000.01 of 3000", "3000", {"3000.01"}, 15, 1},
      {"negative", "3000", {"-1"}, 15, 1},
      {"refused, Enter keeps the refused value", "3000", {"-1", ""}, 15, 2},
      {"Up stays on the contribution", "3000", {"<up>"}, 15, 0},
      {"choice 2", "3000", {"200", "2"}, 16, 1},
      {"Up from the choice", "3000", {"200", "<up>"}, 15, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Flow f;
    f.menu(1).keys(MonthClassOne(c.gross)).press(Key::Char('v')).keys(c.steps);
    EXPECT_FALSE(f.run());
    EXPECT_EQ(f.fieldRow(), c.fieldRow);
    EXPECT_EQ(f.fieldColumn(), 23);
    EXPECT_EQ(f.dev.beeps, c.beeps);
    if (c.beeps > 0) {
      const int width = c.fieldRow == 15 ? 11 : 2;
      EXPECT_EQ(f.text(c.fieldRow, 23, width), std::string(width, ' '));
    }
    const std::string help =
        c.fieldRow == 15 ? "Versicherungsbeitrag (bis 250 DM/Monat bzw. 3000 DM/Jahr, max. 4200 DM/Jahr)"
                         : "0 keine Sozialversicherungspflicht           1 sozialversicherungspflichtig ";
    EXPECT_EQ(f.footer(), help);
  }
}

TEST(DirectInsurance, InputScreen) {
  Flow f;
  f.menu(1).keys(MonthClassOne("3000")).press(Key::Char('V'));
  EXPECT_FALSE(f.run());
  EXPECT_EQ(f.text(5, 3, 35), "Nachfolgend wird der Nettolohn bzw.");
  EXPECT_EQ(f.text(6, 3, 35), "die Auszahlung unter  berücksichti-");
  EXPECT_EQ(f.text(12, 3, 36), "terliegt oder nicht." + std::string(16, ' '));
  EXPECT_EQ(f.text(15, 3, 32), "Versich.beitrag... <       0.00>");
  EXPECT_EQ(f.text(16, 3, 23), "Soz.vers.pflicht.. < 0>");
  EXPECT_EQ(f.text(18, 2, 37), std::string(37, ' '));  // the form is gone from the left half
  EXPECT_EQ(f.p.con.charAt(10, 39), 0xB3);
  EXPECT_EQ(f.amount(16), "   1953.27");
}

// The flat-rate church tax is cut to pfennigs; without church tax the flat taxes are 15 %.
TEST(DirectInsurance, FlatTaxes) {
  struct Case {
    const char* name;
    const char* church;
    const char* contribution;
    double flatChurchTax;
    double flatTaxTotal;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"church tax, 200", "1", "200", 2.10, 32.10},
      {"church tax, 123.45: 7 % of 18.5175 cut", "1", "123.45", 1.29, 18.5175 + 1.29},
      {"no church tax, 200", "0", "200", 0, 30},
      {"no church tax, 123.45", "0", "123.45", 0, 0.15 * 123.45},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Flow f;
    f.menu(1)
        .keys(Steps{"", "", "", "", "", c.church, "1", "", "", "3000", "", "", ""})
        .press(Key::Char('V'))
        .keys({c.contribution, "0"})
        .press(Key::Char('E'));
    EXPECT_FALSE(f.run());
    const DirectInsurance& d = f.p.wageFlow.direct;
    EXPECT_EQ(d.comparison.flatWageTax, static_cast<double>(static_cast<long double>(0.15) * d.contribution));
    EXPECT_DOUBLE_EQ(d.comparison.flatChurchTax, c.flatChurchTax);
    EXPECT_DOUBLE_EQ(d.comparison.flatTaxTotal, c.flatTaxTotal);
    if (c.church[0] == '0') { EXPECT_EQ(d.comparison.flatTaxTotal, d.comparison.flatWageTax); }
  }
}

// Enter tries again with the last contribution and choice offered, against the same baseline.
TEST(DirectInsurance, EnterComparesAgainstTheSameBaseline) {
  Flow f;
  Compare(f, "200", "0").press(kEnter).keys({"", ""}).press(kEnter).keys({"100", ""});
  f.press(Key::Char('E'));
  EXPECT_FALSE(f.run());
  const DirectInsurance& d = f.p.wageFlow.direct;
  EXPECT_EQ(d.baseline.grossWage, 3000);
  EXPECT_EQ(d.contribution, 100);
  EXPECT_EQ(f.text(7, 60, 10), "    481.23");   // tax without, from the baseline
  EXPECT_EQ(f.text(13, 60, 10), "   1953.27");  // payout without
  EXPECT_EQ(f.text(6, 37, 7), " 100.00");

  Flow again;
  Compare(again, "200", "0").press(kEnter);
  EXPECT_FALSE(again.run());
  EXPECT_EQ(again.text(15, 24, 10), "    200.00");
  EXPECT_EQ(again.text(16, 24, 1), "0");
  EXPECT_EQ(again.fieldRow(), 15);

  Flow same;
  Compare(same, "200", "1").press(kEnter).keys({"", ""});
  EXPECT_FALSE(same.run());
  EXPECT_EQ(same.text(13, 28, 10), "   1816.22");
  EXPECT_EQ(same.footer(), kComparisonFooter);
}

// Every way out leaves the baseline wages in the wage case: Esc in the key wait shows the form
// at its first field with them, Esc in a field goes to the start screen.
TEST(DirectInsurance, LeavingKeepsTheBaselineWages) {
  struct Case {
    const char* name;
    Steps steps;  // after the first comparison with 200, free of social insurance
    bool form;    // the form (else the start screen)
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"Esc in the key wait", {"<esc>"}, true},
      {"Esc in the contribution field", {"", "<esc>"}, false},  // "" is Enter in the key wait
      {"Esc in the choice", {"", "300", "<esc>"}, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Flow f;
    Compare(f, "200", "0");
    for (const std::string& s : c.steps) {
      if (s == "<esc>") f.press(kEsc);
      else if (s.empty()) f.press(kEnter);
      else f.keys({s});
    }
    EXPECT_FALSE(f.run());
    EXPECT_EQ(f.p.wageCase.grossWage, 3000);
    EXPECT_EQ(f.p.wageCase.taxableWage, 3000);
    EXPECT_EQ(f.p.wageCase.insurableWage, 3000);
    if (c.form) {
      EXPECT_EQ(f.fieldRow(), 5);
      EXPECT_EQ(f.fieldColumn(), 23);
      for (int row = 16; row <= 18; ++row) EXPECT_EQ(f.text(row, 24, 10), "   3000.00") << row;
      EXPECT_EQ(f.text(15, 3, 30), std::string(30, ' '));
      EXPECT_EQ(f.amount(13), "   1953.27");
      EXPECT_EQ(FormatMasked("#######.##", f.p.wageResult.netWage), "   1853.92");
    } else {
      EXPECT_EQ(f.text(21, 3, 16), "Bitte wählen Sie");
    }
  }
}

// Direkt.dat is replaced, never appended to, and leaves no temporary file behind.
TEST(DirectInsurance, SavingReplacesTheFile) {
  Flow f;
  f.dir.write("Direkt.dat", std::string(500, 'x'));
  Compare(f, "200", "0").press(Key::Char('E')).press(Key::Char('s')).press(Key::Char('S'));
  EXPECT_FALSE(f.run());
  const std::string file = f.dir.read("Direkt.dat");
  EXPECT_EQ(file.size(), 96u);
  EXPECT_EQ(file.substr(0, 12), "    200.00\r\n");
  EXPECT_EQ(f.dir.names(), (std::set<std::string>{"Direkt.dat", "Stamm.dat"}));
}

class DirectInsuranceFaults : public ::testing::Test {
 protected:
  void TearDown() override { InjectFileFault(FileOp::Write, 0, 0); }
};

// A full disk shows its message and the save is tried again after a key; a failure without a
// message of its own ends the program with the error line and writes nothing.
TEST_F(DirectInsuranceFaults, WriteFailures) {
  Flow full;
  Compare(full, "200", "0").press(Key::Char('E')).press(Key::Char('S')).press(Key::Char('x'));
  InjectFileFault(FileOp::Write, ENOSPC, 1);
  EXPECT_FALSE(full.run());
  EXPECT_EQ(full.dev.beeps, 1);
  EXPECT_EQ(full.dir.read("Direkt.dat").size(), 96u);
  // The message took the whole footer line; the saved text covers its start.
  EXPECT_EQ(full.footer(), kSavedFooter + std::string(29, ' '));
  EXPECT_TRUE(std::find(full.dev.footers.begin(), full.dev.footers.end(),
                        " Diskette bzw. Festplatte voll" + std::string(46, ' ')) != full.dev.footers.end());

  Flow other;
  Compare(other, "200", "0").press(Key::Char('E')).press(Key::Char('S'));
  InjectFileFault(FileOp::Write, EMFILE, 1);
  EXPECT_TRUE(other.run());
  EXPECT_EQ(other.text(21, 3, 18), "FEHLER NR 67 in 7 ");
  EXPECT_EQ(other.dir.names(), std::set<std::string>{"Stamm.dat"});
}

}  // namespace
}  // namespace zebri
