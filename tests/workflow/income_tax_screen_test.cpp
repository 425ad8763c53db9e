// The income tax screen driven key by key: its drawing, the table field's values, the list of
// results and its fresh start, and the wage case left alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow_fixture.h"
#include "platform/cp437.h"
#include "ui/headless_device.h"
#include "workflow/income_tax_screen.h"

namespace zebri {
namespace {

struct Screen {
  Screen() { ui.colours = kColourScheme; }

  // Each text typed followed by Enter ("" is Enter on the untouched field); "<up>" presses Up.
  Screen& keys(const std::vector<std::string>& steps) {
    for (const std::string& k : steps) {
      if (k == "<up>") dev.press(scan::Up);
      else dev.type(k).enter();
    }
    return *this;
  }
  // Runs until the script is used up; the target when the screen was left by a jump.
  std::optional<Target> run() {
    IncomeTaxScreens s{ui, result, state};
    try {
      IncomeTaxScreen(s);
    } catch (const ScriptExhausted&) { return std::nullopt; } catch (const Jump& j) {
      return j.target;
    }
    return std::nullopt;
  }
  std::string text(int row, int col, int len) const { return Utf8FromCp437(con.textAt(row, col, len)); }
  // The result line of a row, columns 7 to 73.
  std::string line(int row) const { return text(row, 7, 67); }
  std::string footer() const { return text(21, 3, 76); }

  HeadlessDevice dev;
  Console con{dev};
  Ui ui{con};
  WageResult result;
  IncomeTaxScreenState state;
};

// A result line as the list writes it: table, income, tax, percent at their columns.
std::string Line(const std::string& table, const std::string& income, const std::string& tax,
                 const std::string& percent) {
  std::string s = " " + table + " ";
  s += std::string(9 - s.size(), ' ') + income;    // income from column 16
  s += std::string(32 - s.size(), ' ') + tax;      // tax from column 39
  s += std::string(61 - s.size(), ' ') + percent;  // percent from column 68
  return s;
}

TEST(IncomeTaxScreen, Drawing) {
  Screen sc;
  sc.result.taxableIncome = 1234;
  EXPECT_EQ(sc.run(), std::nullopt);
  const std::string title = "   E I N K O M M E N S T E U E R    '93       ";
  EXPECT_EQ(sc.text(2, 19, 47), title + " ");
  EXPECT_EQ(sc.con.attrAt(2, 19), AttributeOf(14, 1));
  EXPECT_EQ(sc.text(5, 3, 76),
            "             zu versteuerndes                              Einkommensteuer  ");
  EXPECT_EQ(sc.text(6, 3, 76),
            " Tabelle        Einkommen            Einkommensteuer             in %       ");
  EXPECT_EQ(sc.text(7, 3, 75), " " + std::string(74, '-'));
  EXPECT_EQ(sc.text(7, 78, 1), " ");
  EXPECT_EQ(sc.text(19, 7, 17), "Tabelle    : < 0>");
  EXPECT_EQ(sc.text(19, 31, 43), "zu versteuerndes Einkommen: <         0.00>");
  EXPECT_EQ(sc.con.attrAt(19, 7), AttributeOf(15, 1));
  EXPECT_EQ(sc.footer(), " 1 = Grundtabelle                                     2 = Splittingtabelle  ");
  EXPECT_EQ(sc.con.attrAt(21, 3), AttributeOf(10, 1));
  EXPECT_EQ(sc.result.taxableIncome, 0);
  EXPECT_EQ(sc.con.row(), 19);
  EXPECT_EQ(sc.con.col(), 21);
}

TEST(IncomeTaxScreen, ResultLines) {
  struct Case {
    std::string table;
    std::string income;
    std::string line;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"1", "20000", Line("1", "     20000.00", "      2943.00", " 14.72")},
      {"2", "20000", Line("2", "     20000.00", "      1672.00", "  8.36")},
      {"1", "0", Line("1", "         0.00", "         0.00", "  0.00")},
      {"1", "5616", Line("1", "      5616.00", "         0.00", "  0.00")},
      {"2", "5616", Line("2", "      5616.00", "         0.00", "  0.00")},
      {"1", "5670", Line("1", "      5670.00", "        10.00", "  0.18")},
      {"1", "-500", Line("1", "      -500.00", "         0.00", "  0.00")},
      {"2", "200000", Line("2", "    200000.00", "     61486.00", " 30.74")},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table + " " + c.income);
    Screen sc;
    sc.keys({c.table, c.income});
    EXPECT_EQ(sc.run(), std::nullopt);
    EXPECT_EQ(sc.line(8), c.line);
    EXPECT_EQ(sc.con.attrAt(8, 16), AttributeOf(14, 1));
    EXPECT_EQ(sc.text(19, 60, 13), " " + std::string(sc.text(19, 61, 12)));
    EXPECT_EQ(sc.line(9), std::string(67, ' '));
    // Back in the income field for the next income.
    EXPECT_EQ(sc.footer(), Utf8FromCp437(sc.ui.footers.footerEscMenu.substr(0, 76)));
    EXPECT_EQ(sc.con.col(), 60);
  }
}

// Only 1 and 2 leave the table field: anything else beeps and the field is edited again.
TEST(IncomeTaxScreen, TableField) {
  struct Case {
    std::vector<std::string> steps;
    int beeps;
    int fieldColumn;  // 21: still in the table field, 60: in the income field
    std::string shown;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {{"3"}, 1, 21, "  "},
      {{"3", "0"}, 2, 21, "  "},
      {{"3", "2"}, 1, 60, " 2"},
      {{""}, 1, 21, "  "},        // untouched 0 at the first visit
      {{"<up>"}, 0, 21, " 0"},    // going back stays on the field
      {{"1"}, 0, 60, " 1"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps.front());
    Screen sc;
    sc.keys(c.steps);
    EXPECT_EQ(sc.run(), std::nullopt);
    EXPECT_EQ(sc.dev.beeps, c.beeps);
    EXPECT_EQ(sc.con.row(), 19);
    EXPECT_EQ(sc.con.col(), c.fieldColumn);
    EXPECT_EQ(sc.text(19, 21, 2), c.shown);
    if (c.fieldColumn == 21) {
      EXPECT_EQ(sc.footer(), " 1 = Grundtabelle                                     2 = Splittingtabelle  ");
    }
  }
}

TEST(IncomeTaxScreen, EnterOnTheUntouchedIncomeListsItAgain) {
  Screen sc;
  sc.keys({"1", "20000", ""});
  EXPECT_EQ(sc.run(), std::nullopt);
  EXPECT_EQ(sc.line(9), sc.line(8));
  EXPECT_EQ(sc.text(9, 16, 13), "     20000.00");
}

// Up from the income field goes back to the table; a value typed before Up is kept.
TEST(IncomeTaxScreen, BackToTheTableField) {
  Screen sc;
  sc.keys({"1", "20000"});
  sc.dev.type("30000");
  for (int i = 0; i < 5; ++i) sc.dev.press(scan::Left);  // Up leaves only from the first cell
  sc.dev.press(scan::Up);
  sc.keys({"2", ""});
  EXPECT_EQ(sc.run(), std::nullopt);
  EXPECT_EQ(sc.text(19, 61, 12), "    30000.00");
  EXPECT_EQ(sc.line(9), Line("2", "     30000.00", "      3692.00", " 12.31"));
}

TEST(IncomeTaxScreen, TheEleventhResultStartsAFreshList) {
  Screen sc;
  sc.keys({"1"});
  for (int i = 1; i <= 10; ++i) sc.keys({std::to_string(i * 1000 + 10000)});
  EXPECT_EQ(sc.run(), std::nullopt);
  // The fresh screen: empty list, income 0, the table kept and edited again.
  for (int row = 8; row <= 18; ++row) EXPECT_EQ(sc.line(row), std::string(67, ' ')) << row;
  EXPECT_EQ(sc.text(19, 61, 12), "        0.00");
  EXPECT_EQ(sc.text(19, 22, 1), "1");
  EXPECT_EQ(sc.con.col(), 21);

  sc.keys({"", "20000"});
  EXPECT_EQ(sc.run(), std::nullopt);
  EXPECT_EQ(sc.line(8), Line("1", "     20000.00", "      2943.00", " 14.72"));
  EXPECT_EQ(sc.state.row, 9);
}

// Esc leaves for the start screen, and the table choice is shown again at the next visit.
TEST(IncomeTaxScreen, EscLeavesTableKept) {
  Screen sc;
  sc.keys({"2", "20000", "50000"});
  sc.dev.esc();
  EXPECT_EQ(sc.run(), Target::StartScreen);
  EXPECT_EQ(sc.state.table, 2);

  sc.dev.esc();
  EXPECT_EQ(sc.run(), Target::StartScreen);
  EXPECT_EQ(sc.text(19, 21, 2), " 2");
  EXPECT_EQ(sc.line(8), std::string(67, ' '));
}

// The tables of the income tax are those of classes I and III; the wage case keeps its own class.
TEST(IncomeTaxScreen, WageCaseKeepsItsTaxClass) {
  using testing::operator+;
  testing::Flow f;
  f.menu(1).keys(testing::UpToTaxClass() + testing::Steps{"4", "<esc>"});
  f.menu(3).keys({"2", "50000", "<esc>"});
  f.menu(1);
  EXPECT_FALSE(f.run());
  EXPECT_EQ(f.p.wageCase.taxClass, 4);
  EXPECT_EQ(f.text(12, 24, 1), "4");
}

}  // namespace
}  // namespace zebri
