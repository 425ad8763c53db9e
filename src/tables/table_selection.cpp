// The table printing screen: the list of tables, the table number and the amount range, and the
// confirmation that starts the print run.
#include <array>
#include <cmath>
#include <limits>

#include "platform/cp437.h"
#include "tables/table_screens.h"
#include "text/number_text.h"
#include "ui/field_loop.h"

namespace zebri {

namespace {

constexpr double kHighestAmount = 9000000;

struct ListLine {
  int row;
  const char* text;
};

const std::array<ListLine, 10> kTableList = {{
    {5, "<1>............ allgemeine Monatslohnsteuertabelle"},
    {6, "<2>............ allgemeine Tageslohnsteuertabelle"},
    {7, "<3>............ allgemeine Wochenlohnsteuertabelle"},
    {8, "<4>............ allgemeine Jahreslohnsteuertabelle"},
    {10, "<5>............ besondere  Monatslohnsteuertabelle"},
    {11, "<6>............ besondere  Tageslohnsteuertabelle"},
    {12, "<7>............ besondere  Wochenlohnsteuertabelle"},
    {13, "<8>............ besondere  Jahreslohnsteuertabelle"},
    {15, "<9>............ Einkommensteuer Grundtabelle"},
    {16, "<10>........... Einkommensteuer Splittingtabelle"},
}};

// The steps of the screen; each field step says where its exit codes lead.
enum class Step { Table, From, To, Confirm };

struct RangeField {
  double TableChoice::*value;
  int inputColumn;
  int displayColumn;
};

constexpr RangeField kFrom{&TableChoice::fromAmount, 39, 40};
constexpr RangeField kTo{&TableChoice::toAmount, 65, 66};

constexpr int kFieldRow = 19;

// The table number until it holds 1 to 10 and is left forward; back stays on it. Only its whole
// part is kept.
Step EditTableNumber(TableScreens& s) {
  const FieldSpec spec{.row = kFieldRow,
                       .inputColumn = 13,
                       .width = 2,
                       .maxIntegerPlaces = 2,
                       .displayColumn = 13,
                       .mask = "##",
                       .accepted = {1, 10, 1},
                       .help = s.ui.footers.footerEscMenu};
  FieldHooks hooks;
  double& number = s.choice.tableNumber;
  hooks.number = &number;
  hooks.complete = [&](const FieldResult&) { number = std::floor(number); };
  while (EditScreenField(s.ui, spec, hooks) == FieldMove::Back) {}
  return Step::From;
}

// "von DM" or "bis DM": back leads to the step before, on to the step after.
Step EditAmount(TableScreens& s, const RangeField& f, Step back, Step on) {
  const FieldSpec spec{.row = kFieldRow,
                       .inputColumn = f.inputColumn,
                       .width = 11,
                       .maxIntegerPlaces = 7,
                       .displayColumn = f.displayColumn,
                       .mask = kAmountMask,
                       .accepted = {-std::numeric_limits<double>::infinity(), kHighestAmount, 0},
                       .help = s.ui.footers.footerEscMenu};
  FieldHooks hooks;
  hooks.number = &(s.choice.*f.value);
  return EditScreenField(s.ui, spec, hooks) == FieldMove::Back ? back : on;
}

}  // namespace

Target TableSelection(TableScreens& s) {
  Ui& ui = s.ui;
  Console& con = ui.con;
  con.setColours(ui.colours.normal);
  ClearFrameInterior(con);
  con.setColours(ui.colours.title);
  con.print(2, 19, "T A B E L L E N  '93       D R U C K E N   ");
  con.setColours(ui.colours.normal);
  for (const ListLine& l : kTableList) con.print(l.row, 13, l.text);
  con.print(19, 4, "Tabelle <  >              von DM  <           >     bis DM  <           >");

  const std::string confirm =
      Cp437("ESC ==> Hauptmenü               <D> Drucken             <K> ==> Korrektur   ");
  Step step = Step::Table;
  for (;;) {
    switch (step) {
      case Step::Table: step = EditTableNumber(s); break;
      case Step::From: step = EditAmount(s, kFrom, Step::Table, Step::To); break;
      case Step::To: step = EditAmount(s, kTo, Step::From, Step::Confirm); break;
      case Step::Confirm: {
        WriteStatusLine(ui, 3, confirm);
        con.locate(kFooterRow, 78, true);
        for (;;) {
          const Key k = con.waitKey();
          if (k == Key::Char('d') || k == Key::Char('D')) return Target::PrintRun;
          if (k == Key::Char(keych::Esc)) return Target::StartScreen;
          if (k == Key::Char(keych::Enter) || k == Key::Char('k') || k == Key::Char('K')) break;
        }
        step = Step::To;
        break;
      }
    }
  }
}

}  // namespace zebri
