// The wage case form typed key by key from the menu: its drawing, the fields' accepted values,
// the back and forward targets and the special rules.
#include <gtest/gtest.h>

#include "flow_fixture.h"
#include "text/number_text.h"

namespace zebri {
namespace {

using testing::Flow;
using testing::Padded;
using testing::Steps;
using testing::UpToTaxClass;
using testing::operator+;

TEST(WageForm, FirstDrawingInGrossToNetMode) {
  Flow f;
  f.menu(1);
  EXPECT_FALSE(f.run());
  EXPECT_EQ(f.text(2, 19, 43), "N E T T O L O H N B E R E C H N U N G   '93");
  EXPECT_EQ(f.p.con.attrAt(2, 19), AttributeOf(14, 1));
  // clang-format off
  const std::vector<std::string> rows = {
      "Steuertabelle..... < 1>",          "Tabellenart....... < 1>",
      "Krankenkasse...... < 1>",          "Rentenversich.pfl. < 1>",
      "Arb.l.versich.pfl. < 1>",          "Kirchensteuerpfl.. < 1>",
      "",                                 "Steuerklasse...... < 0>",
      "Kinderfreibeträge. <  0.0>",       "Freibetrag........ <       0.00>",
      "",                                 "BRUTTOLOHN........ <       0.00>",
      "Steuerpflichtig... <       0.00>", "Sozialvers.pfl.... <       0.00>",
      "Abzug/Zuzahlung... <       0.00>",
  };
  // clang-format on
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int row = 5 + static_cast<int>(i);
    EXPECT_EQ(f.text(row, 3, 36), Padded(rows[i], 36)) << "row " << row;
  }
  EXPECT_EQ(f.text(4, 39, 1), "╤");
  for (int row = 5; row <= 19; ++row) EXPECT_EQ(f.text(row, 39, 1), "│") << row;
  EXPECT_EQ(f.text(20, 39, 1), "╧");
  EXPECT_EQ(f.text(4, 38, 1), "═");
  EXPECT_EQ(f.footer(), Padded("1 Monatstabelle     2 Tagestabelle     3 Wochentabelle     4 Jahrestabelle"));
  EXPECT_EQ(f.p.con.attrAt(21, 3), AttributeOf(10, 1));
  EXPECT_EQ(f.fieldRow(), 5);
  EXPECT_EQ(f.fieldColumn(), 23);
}

// Input errors only beep in the form, in either mode; outside it (the income tax screen from the
// same menu) they show their message.
TEST(WageForm, InputErrorsOnlyBeep) {
  for (int entry : {1, 5, 3}) {
    SCOPED_TRACE(entry);
    Flow f;
    f.menu(entry).typeOnly("x");
    EXPECT_FALSE(f.run());
    EXPECT_EQ(f.dev.beeps, 1);
    const bool form = entry != 3;
    EXPECT_EQ(f.footer().find("Es sind nur numerische Zeichen") == std::string::npos, form) << f.footer();
  }
}

// The help line of each field as the cursor reaches it; the fund line from the fund names.
TEST(WageForm, HelpLines) {
  struct Case {
    Steps steps;  // from the first field
    std::string help;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {{""}, "1 allgemeine Steuertabelle (normal)  2 besondere Steuertabelle (z.B. Beamte)"},
      {{"", ""}, "1  AOK    2  BEK    3  DAK    4  TK    5  IKK  "},
      {{"", "", ""}, "0  rentenversicherungfrei (z.B. Beamte)      1 rentenversicherungspflichtig"},
      {UpToTaxClass() + Steps{""}, "Anzahl der Kinderfreibeträge lt. Lohnsteuerkarte"},
      {UpToTaxClass() + Steps{"", "", ""},
       "Gesamter Bruttoarbeitslohn einschl. steuerfreien Bezügen wie. z.B. Fahrgeld"},
      {UpToTaxClass() + Steps{"", "", "", ""},
       "<──┘ = BRUTTOLOHN Übernehmen                              ↓  = Überspringen "},
      {UpToTaxClass() + Steps{"", "", "", "", ""},
       "<──┘ = Steuerpflichtigen Lohn übernehmen                  ↓  = Überspringen "},
      {UpToTaxClass() + Steps{"", "", "", "", "", ""},
       "z.B. Vorschuß (mit Minuszeichen) oder Festbetrag bei freiwillig Versicherten"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.help);
    Flow f;
    f.menu(1).keys(c.steps);
    EXPECT_FALSE(f.run());
    EXPECT_EQ(f.footer(), Padded(c.help));
  }
}

// A value typed into a field: accepted (the next field follows) or refused (a beep, the field
// wiped and edited again, the value kept in the wage case until replaced).
TEST(WageForm, AcceptedValues) {
  struct Case {
    const char* name;
    Steps before;  // from the first field up to the field
    std::string value;
    bool accepted;
    int row;  // the field's row
  };
  const Steps toClass = UpToTaxClass();
  const Steps toTaxable = toClass + Steps{"", "", "", ""};
  // clang-format off
  const std::vector<Case> cases = {
      {"period 0", {}, "0", true, 5},
      {"period 4", {}, "4", true, 5},
      {"period 7", {}, "7", false, 5},
      {"table kind 2", {""}, "2", true, 6},
      {"table kind 0", {""}, "0", false, 6},
      {"fund 0", {"", ""}, "0", true, 7},
      {"fund 6", {"", ""}, "6", false, 7},
      {"pension 2", {"", "", ""}, "2", false, 8},
      {"church tax 0", {"", "", "", "", ""}, "0", true, 10},
      {"class 0", toClass, "0", true, 12},
      {"class 6", toClass, "6", true, 12},
      {"class 7", toClass, "7", false, 12},
      {"children 2.5", toClass + Steps{""}, "2.5", true, 13},
      {"children 12", toClass + Steps{""}, "12", true, 13},
      {"children 2.25", toClass + Steps{""}, "2.25", false, 13},
      {"children 12.5", toClass + Steps{""}, "12.5", false, 13},
      {"children -1", toClass + Steps{""}, "-1", false, 13},
      {"allowance -50", toClass + Steps{"", ""}, "-50", true, 14},
      {"taxable 9999999.99", toTaxable, "9999999.99", true, 17},
      {"taxable -5", toTaxable, "-5", true, 17},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Flow f;
    f.menu(1).keys(c.before + Steps{c.value});
    EXPECT_FALSE(f.run());
    EXPECT_EQ(f.dev.beeps, c.accepted ? 0 : 1);
    EXPECT_EQ(f.fieldRow() == c.row, !c.accepted) << "now at row " << f.fieldRow();
    if (!c.accepted) {
      // The field at column 23 of the row: a selector of 2 cells, the child allowances 5, an amount 11.
      const int width = c.row <= 12 ? 2 : c.row == 13 ? 5 : 11;
      EXPECT_EQ(f.text(c.row, 23, width), std::string(width, ' '));
    }
  }
}

// A refused period stays stored: Enter on the wiped field refuses it again; Up stays on the
// first field; only an accepted value leaves it.
TEST(WageForm, RefusedValueStaysUntilReplaced) {
  Flow f;
  f.menu(1).keys({"7", "", "<up>", "1"});
  EXPECT_FALSE(f.run());
  EXPECT_EQ(f.dev.beeps, 2);
  EXPECT_EQ(f.fieldRow(), 6);
  EXPECT_EQ(f.p.wageCase.period, 1);
}

// Typing a letter only beeps: no message on the footer line inside the form.
TEST(WageForm, LetterOnlyBeeps) {
  Flow f;
  f.menu(1).typeOnly("a");
  EXPECT_FALSE(f.run());
  EXPECT_EQ(f.dev.beeps, 1);
  EXPECT_EQ(f.footer(), Padded("1 Monatstabelle     2 Tagestabelle     3 Wochentabelle     4 Jahrestabelle"));
  EXPECT_EQ(f.fieldRow(), 5);
}

// Where Up leads from a field (and Enter from the first one).
TEST(WageForm, UpTargets) {
  struct Case {
    const char* name;
    int entry;
    Steps steps;
    int row, column;
  };
  const Steps toClass = UpToTaxClass();
  // clang-format off
  const std::vector<Case> cases = {
      {"Up on the period stays there", 1, {"<up>"}, 5, 23},
      {"Up on the table kind: the period", 1, {"", "<up>"}, 5, 23},
      {"Up on the table kind with days: the day count", 1, {"2", "3", "<up>"}, 5, 35},
      {"Up on the day count: the period", 1, {"3", "<up>"}, 5, 23},
      {"Up on the fund: the table kind", 1, {"", "", "<up>"}, 6, 23},
      {"Up on the children: the class", 1, toClass + Steps{"", "<up>"}, 12, 23},
      {"Up on the adjustment: the insurable wage", 1, toClass + Steps{"", "", "", "", "", "", "<up>"}, 18, 23},
      {"Up on the adjustment, net to gross: the wage", 5, toClass + Steps{"", "", "", "", "<up>"}, 16, 23},
      {"Up on the taxable wage: the gross wage", 1, toClass + Steps{"", "", "", "", "<up>"}, 16, 23},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Flow f;
    f.menu(c.entry).keys(c.steps);
    EXPECT_FALSE(f.run());
    EXPECT_EQ(f.fieldRow(), c.row);
    EXPECT_EQ(f.fieldColumn(), c.column);
  }
}

// The day and week count: its label, the count field, 0 shown as 1, and the label removed when
// the period goes back to the month.
TEST(WageForm, DayAndWeekCount) {
  struct Case {
    const char* name;
    Steps steps;
    std::string label;  // row 5, columns 27 to 38
    int row, column;    // the field edited next
    double count;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"days", {"2"}, "  Tage <  0>", 5, 35, 0},
      {"weeks", {"3"}, "Wochen <  0>", 5, 35, 0},
      {"0 days become 1", {"2", "0"}, "  Tage <  1>", 6, 23, 1},
      {"12 weeks", {"3", "12"}, "Wochen < 12>", 6, 23, 12},
      {"back to the month", {"2", "5", "<up>", "<up>", "1"}, "            ", 6, 23, 5},
      {"a year asks for no count", {"4"}, "            ", 6, 23, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Flow f;
    f.menu(1).keys(c.steps);
    EXPECT_FALSE(f.run());
    EXPECT_EQ(f.text(5, 27, 12), c.label);
    EXPECT_EQ(f.fieldRow(), c.row);
    EXPECT_EQ(f.fieldColumn(), c.column);
    EXPECT_EQ(f.p.wageCase.periodCount, c.count);
  }
}

// Enter on the untouched taxable wage copies the gross wage, on the insurable wage the taxable
// one; Down keeps the old value.
TEST(WageForm, EnterOnUntouchedCopiesTheWage) {
  struct Case {
    const char* name;
    Steps wages;  // gross, taxable, insurable
    double taxable, insurable;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"Enter, Enter", {"3000", "", ""}, 3000, 3000},
      {"typed, Enter", {"3000", "2500", ""}, 2500, 2500},
      {"Down, Enter", {"3000", "<down>", ""}, 0, 0},
      {"Enter, Down", {"3000", "", "<down>"}, 3000, 0},
      {"typed, typed", {"3000", "2500", "2000"}, 2500, 2000},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Flow f;
    f.menu(1).keys(UpToTaxClass() + Steps{"1", "", ""} + c.wages);
    EXPECT_FALSE(f.run());
    EXPECT_EQ(f.p.wageCase.taxableWage, c.taxable);
    EXPECT_EQ(f.p.wageCase.insurableWage, c.insurable);
    EXPECT_EQ(f.text(17, 24, 10), FormatMasked("#######.##", c.taxable));
    EXPECT_EQ(f.text(18, 24, 10), FormatMasked("#######.##", c.insurable));
    EXPECT_EQ(f.fieldRow(), 19);
  }
}

// Net to gross: the title, the wage label and its help line, and "  entfällt " once the wage
// field is left forward; the two wages themselves are not touched.
TEST(WageForm, NetToGrossMode) {
  Flow f;
  f.p.wageCase.taxableWage = 1234;
  f.menu(5).keys(UpToTaxClass() + Steps{"1", "", ""});
  EXPECT_FALSE(f.run());
  EXPECT_EQ(f.text(2, 19, 43), "N E T T O       ──>     B R U T T O   '93  ");
  EXPECT_EQ(f.text(16, 3, 20), "NETTOLOHN......... <");
  EXPECT_EQ(f.text(17, 24, 10), "   1234.00");
  EXPECT_EQ(f.footer(), Padded("Bitte geben Sie den Nettolohn ein"));

  Flow g;
  g.p.wageCase.taxableWage = 1234;
  g.menu(5).keys(UpToTaxClass() + Steps{"1", "", "", "2000"});
  EXPECT_FALSE(g.run());
  EXPECT_EQ(g.text(17, 23, 11), "  entfällt ");
  EXPECT_EQ(g.text(18, 23, 11), "  entfällt ");
  EXPECT_EQ(g.p.wageCase.taxableWage, 1234);
  EXPECT_EQ(g.fieldRow(), 19);
}

// Esc in a field: the start screen; earlier fields keep their new values.
TEST(WageForm, EscLeavesForTheMenu) {
  Flow f;
  f.menu(1).keys({"4", "2", "<esc>"});
  EXPECT_FALSE(f.run());
  EXPECT_EQ(f.text(21, 3, 16), "Bitte wählen Sie");
  EXPECT_EQ(f.p.wageCase.period, 4);
  EXPECT_EQ(f.p.wageCase.tableKind, 2);
}

// A second visit shows the values of the first calculation; switching the mode shows the
// amount of the other mode in the wage field.
TEST(WageForm, ValuesStayBetweenVisits) {
  Flow f;
  f.menu(1).keys(testing::MonthClassOne("3000")).press(Key::Char(27)).menu(5);
  EXPECT_FALSE(f.run());
  EXPECT_EQ(f.text(12, 24, 1), "1");
  EXPECT_EQ(f.text(16, 3, 31), "NETTOLOHN......... <    3000.00");
  EXPECT_EQ(f.text(13, 41, 38), std::string(38, ' '));  // the frame was cleared
}

}  // namespace
}  // namespace zebri
