// The table printing screen: the list of tables, the table number and the amount range, and the
// confirmation that starts the print run.
#include <array>
#include <cmath>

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

// The table number until it holds 1 to 10 and is left forward; back stays on it.
Step EditTableNumber(TableScreens& s) {
  double& number = s.choice.tableNumber;
  FieldHooks hooks = NumberHooks(number, "##");
  hooks.prompt = [&] { WriteEscMenuFooter(s.ui); };
  hooks.store = [&](const InputField& in) { number = std::floor(in.numberValue); };
  hooks.accept = [&](const InputField&) { return !(number < 1 || number > 10); };
  while (EditScreenField(s.ui, {kFieldRow, 13, 2, 2, 13}, hooks) == FieldMove::Back) {}
  return Step::From;
}

// "von DM" or "bis DM": back leads to the step before, on to the step after.
Step EditAmount(TableScreens& s, const RangeField& f, Step back, Step on) {
  double& value = s.choice.*f.value;
  FieldHooks hooks = NumberHooks(value, kAmountMask);
  hooks.prompt = [&] { WriteEscMenuFooter(s.ui); };
  hooks.accept = [&](const InputField&) { return !(value > kHighestAmount); };
  const FieldPlace place{kFieldRow, f.inputColumn, 11, 7, f.displayColumn};
  return EditScreenField(s.ui, place, hooks) == FieldMove::Back ? back : on;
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
