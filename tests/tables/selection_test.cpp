// The table printing screen: drawing, the refused and accepted values of its three fields, the
// remembered values, the Up targets and the confirmation keys.
#include <gtest/gtest.h>

#include "table_fixture.h"

namespace zebri {
namespace {

using testing::TableFixture;

const std::string kConfirmLine =
    "ESC ==> Hauptmenü               <D> Drucken             <K> ==> Korrektur   ";

TEST(TableSelection, DrawsTitleListInputLineAndFooter) {
  TableFixture f;
  EXPECT_FALSE(f.select());
  EXPECT_EQ(f.text(2, 19, 43), "T A B E L L E N  '93       D R U C K E N   ");
  EXPECT_EQ(f.con.attrAt(2, 19), AttributeOf(14, 1));
  // clang-format off
  const std::vector<std::pair<int, std::string>> list = {
      {5, "<1>............ allgemeine Monatslohnsteuertabelle"},
      {8, "<4>............ allgemeine Jahreslohnsteuertabelle"},
      {10, "<5>............ besondere  Monatslohnsteuertabelle"},
      {13, "<8>............ besondere  Jahreslohnsteuertabelle"},
      {15, "<9>............ Einkommensteuer Grundtabelle"},
      {16, "<10>........... Einkommensteuer Splittingtabelle"},
  };
  // clang-format on
  for (const auto& [row, text] : list) {
    EXPECT_EQ(f.text(row, 13, static_cast<int>(text.size())), text) << row;
    EXPECT_EQ(f.con.attrAt(row, 13), AttributeOf(15, 1)) << row;
  }
  EXPECT_EQ(f.text(19, 4, 73), "Tabelle <  >              von DM  <           >     bis DM  <           >");
  EXPECT_EQ(f.footer(), Utf8FromCp437(f.ui.footers.footerEscMenu.substr(0, 76)));
  EXPECT_EQ(f.con.attrAt(21, 3), AttributeOf(10, 1));
  EXPECT_EQ(f.con.row(), 19);
  EXPECT_EQ(f.con.col(), 13);
}

// Each refused table number beeps, blanks the field and asks for it again; Enter on the first
// visit takes the remembered 0.
TEST(TableSelection, RefusedTableNumbers) {
  for (const char* typed : {"", "0", "11", "-1", ".5"}) {
    SCOPED_TRACE(typed);
    TableFixture f;
    f.dev.type(typed).enter();
    EXPECT_FALSE(f.select());
    EXPECT_EQ(f.dev.beeps, 1);
    EXPECT_EQ(f.text(19, 13, 2), "  ");
    EXPECT_EQ(f.con.col(), 13);
  }
}

TEST(TableSelection, HighestAmountAndOneAbove) {
  struct Case {
    const char* typed;
    int beeps;
    const char* shown;  // at row 19, column 39, 11 characters
    int nextColumn;
  };
  // clang-format off
  const Case cases[] = {
      {"9000000", 0, " 9000000.00", 65},
      {"9000000.01", 1, "           ", 39},
      {"-250.5", 0, "    -250.50", 65},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TableFixture f;
    f.dev.type("4").enter().type(c.typed).enter();
    EXPECT_FALSE(f.select());
    EXPECT_EQ(f.dev.beeps, c.beeps);
    EXPECT_EQ(f.text(19, 39, 11), c.shown);
    EXPECT_EQ(f.con.col(), c.nextColumn);
  }
}

TEST(TableSelection, LaterVisitShowsTheRememberedValuesOnEnter) {
  TableFixture f;
  f.choice.tableNumber = 3;
  f.choice.fromAmount = 100;
  f.choice.toAmount = 2000.5;
  f.dev.enter().enter().enter();
  EXPECT_FALSE(f.select());
  EXPECT_EQ(f.dev.beeps, 0);
  EXPECT_EQ(f.text(19, 4, 73), "Tabelle < 3>              von DM  <     100.00>     bis DM  <    2000.50>");
  EXPECT_EQ(f.footer(), kConfirmLine);
  EXPECT_EQ(Cp437(kConfirmLine).size(), 76u);
  EXPECT_EQ(f.con.attrAt(21, 3), AttributeOf(10, 1));
  EXPECT_EQ(f.con.cursor().row, 21);
  EXPECT_EQ(f.con.cursor().col, 78);
  EXPECT_TRUE(f.con.cursorVisible());
}

// Where Up on an untouched field leads.
TEST(TableSelection, UpTargets) {
  struct Case {
    const char* name;
    std::vector<std::string> fieldsBefore;  // typed and Enter
    int column;
  };
  // clang-format off
  const Case cases[] = {
      {"table field", {}, 13},
      {"von DM", {"7"}, 13},
      {"bis DM", {"7", "12"}, 39},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableFixture f;
    f.choice.tableNumber = 1;
    for (const std::string& v : c.fieldsBefore) f.dev.type(v).enter();
    f.dev.press(scan::Up);
    EXPECT_FALSE(f.select());
    EXPECT_EQ(f.con.col(), c.column);
    EXPECT_EQ(f.dev.beeps, 0);
  }
}

// A value typed and then left with Up (the cursor brought back to the first cell) is taken
// and shown, and the field before is edited.
TEST(TableSelection, TypedValueLeftWithUp) {
  struct Case {
    const char* name;
    std::vector<std::string> fieldsBefore;
    const char* typed;
    int shownColumn;
    const char* shown;
    int column;
  };
  // clang-format off
  const Case cases[] = {
      {"table field", {}, "7", 13, " 7", 13},
      {"von DM", {"7"}, "12", 40, "     12.00", 13},
      {"bis DM", {"7", "12"}, "30", 66, "     30.00", 39},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableFixture f;
    for (const std::string& v : c.fieldsBefore) f.dev.type(v).enter();
    f.dev.type(c.typed);
    for (std::size_t i = 0; i < std::string_view(c.typed).size(); ++i) f.dev.press(scan::Left);
    f.dev.press(scan::Up);
    EXPECT_FALSE(f.select());
    EXPECT_EQ(f.text(19, c.shownColumn, static_cast<int>(std::string_view(c.shown).size())), c.shown);
    EXPECT_EQ(f.con.col(), c.column);
    EXPECT_EQ(f.dev.beeps, 0);
  }
}

TEST(TableSelection, ConfirmationKeys) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::optional<Target> target;  // nullopt: still on the screen, at `column`
    int column;
  };
  // clang-format off
  const Case cases[] = {
      {"d prints", {Key::Char('d')}, Target::PrintRun, 0},
      {"D prints", {Key::Char('D')}, Target::PrintRun, 0},
      {"other keys are ignored", {Key::Char('x'), Key::Char(' '), Key::Char('D')}, Target::PrintRun, 0},
      {"Esc to the menu", {Key::Char(keych::Esc)}, Target::StartScreen, 0},
      {"Enter corrects bis DM", {Key::Char(keych::Enter)}, std::nullopt, 65},
      {"k corrects bis DM", {Key::Char('k')}, std::nullopt, 65},
      {"K corrects bis DM", {Key::Char('K')}, std::nullopt, 65},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableFixture f;
    f.dev.type("2").enter().type("10").enter().type("20").enter();
    for (Key k : c.keys) f.dev.press(k);
    EXPECT_EQ(f.select(), c.target);
    EXPECT_EQ(f.dev.beeps, 0);
    if (!c.target) {
      EXPECT_EQ(f.con.col(), c.column);
      EXPECT_EQ(f.footer(), Utf8FromCp437(f.ui.footers.footerEscMenu.substr(0, 76)));
    }
    EXPECT_EQ(f.choice.tableNumber, 2);
    EXPECT_EQ(f.choice.fromAmount, 10);
    EXPECT_EQ(f.choice.toAmount, 20);
  }
}

}  // namespace
}  // namespace zebri
