// The income tax screen: a table field, an income field, and a list of up to ten results that
// starts afresh when it is full.
#include "workflow/income_tax_screen.h"

#include <string>

#include "engine/arithmetic.h"
#include "engine/tariff.h"
#include "text/number_text.h"
#include "ui/field_loop.h"
#include "ui/screen.h"

namespace zebri {

namespace {

constexpr int kFieldRow = 19;
constexpr int kTableColumn = 21;  // input cells 21-22, the value shown in 22
constexpr int kTableShown = 22;
constexpr int kIncomeColumn = 60;  // input cells 60-72, the value shown in 61-72
constexpr int kIncomeShown = 61;
constexpr int kFirstListRow = 8;
constexpr int kListEnd = 18;                              // the row after the tenth result
constexpr const char* kListAmountMask = "##########.##";  // income and tax of a result line

// The two fields: the table, 1 or 2, and the income.
FieldSpec TableField() {
  return {.row = kFieldRow,
          .inputColumn = kTableColumn,
          .width = 2,
          .maxIntegerPlaces = 1,
          .displayColumn = kTableShown,
          .mask = "#",
          .accepted = {1, 2, 1}};
}
FieldSpec IncomeField(const Ui& ui) {
  return {.row = kFieldRow,
          .inputColumn = kIncomeColumn,
          .width = 13,
          .maxIntegerPlaces = 9,
          .displayColumn = kIncomeShown,
          .mask = "#########.##",
          .help = ui.footers.footerEscMenu};
}

void ShowValue(Console& con, const FieldSpec& field, double value) {
  con.print(field.row, field.displayColumn, FormatMasked(field.mask, value));
}

void DrawScreen(IncomeTaxScreens& s) {
  Console& con = s.ui.con;
  const ColourScheme& colours = s.ui.colours;
  s.result.taxableIncome = 0;
  s.state.row = kFirstListRow;
  con.setColours(colours.normal);
  ClearFrameInterior(con);
  con.setColours(colours.title);
  con.print(2, 19, "   E I N K O M M E N S T E U E R    '93       ");
  con.setColours(colours.normal);
  con.print(kFieldRow, 7, "Tabelle    : <  >");
  ShowValue(con, TableField(), s.state.table);
  con.print(kFieldRow, 31, "zu versteuerndes Einkommen: <             >");
  ShowValue(con, IncomeField(s.ui), s.result.taxableIncome);
  con.print(5, 3, "             zu versteuerndes                              Einkommensteuer ");
  con.print(6, 3, " Tabelle        Einkommen            Einkommensteuer             in %      ");
  con.print(7, 3, " " + std::string(74, '-'));
}

// The table field until it holds 1 or 2 and is left forward. A refused value leaves the help
// line as it is; going back from this first field stays on it.
void EditTable(IncomeTaxScreens& s) {
  const FieldSpec spec = TableField();
  FieldHooks hooks;
  hooks.number = &s.state.table;
  do {
    WriteStatusLine(s.ui, 3, " 1 = Grundtabelle                                     2 = Splittingtabelle  ");
  } while (EditScreenField(s.ui, spec, hooks) == FieldMove::Back);
}

// The income field: true when an income is to be computed (an unchanged one is computed again),
// false when the user went back to the table field.
bool EditIncome(IncomeTaxScreens& s) {
  const FieldSpec spec = IncomeField(s.ui);
  FieldHooks hooks;
  hooks.number = &s.result.taxableIncome;
  hooks.showUnchanged = false;
  return EditScreenField(s.ui, spec, hooks) == FieldMove::Forward;
}

// The tax of the income as the next line of the list; true when the list is now full.
bool ComputeAndList(IncomeTaxScreens& s) {
  Console& con = s.ui.con;
  WageResult& r = s.result;
  // The basic table is that of class I, the splitting table that of class III.
  const double taxClass = s.state.table == 1 ? 1 : 3;
  const TariffResult t = IncomeTaxTariff(r.taxableIncome, taxClass, r.tariffRoundedIncome);
  r.annualTax = t.annualTax;
  r.tariffRoundedIncome = t.tariffRoundedIncome;

  s.state.percent = r.taxableIncome == 0 ? 0 : Store(Ext(100) * r.annualTax / r.taxableIncome);
  const int row = s.state.row;
  con.setColours(s.ui.colours.title);
  con.print(row, 7, NumberText(s.state.table) + " ");
  con.print(row, 16, FormatMasked(kListAmountMask, r.taxableIncome));
  con.print(row, 39, FormatMasked(kListAmountMask, r.annualTax));
  con.print(row, 68, FormatMasked("###.##", s.state.percent));
  con.setColours(s.ui.colours.normal);

  s.state.row = row + 1;
  return s.state.row == kListEnd;
}

}  // namespace

Target IncomeTaxScreen(IncomeTaxScreens& s) {
  for (;;) {
    DrawScreen(s);
    bool listFull = false;
    while (!listFull) {
      EditTable(s);
      while (EditIncome(s)) {
        listFull = ComputeAndList(s);
        if (listFull) break;
      }
    }
  }
}

}  // namespace zebri
