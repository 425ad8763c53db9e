// The direct insurance comparison: two fields on the left half, the quiet run with the wages
// reduced by the contribution, its result beside the baseline's result block, the savings
// window over both, and the export of the comparison to "Direkt.dat".
#include <algorithm>
#include <array>
#include <string>

#include "masterdata/engine_rates.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "text/number_text.h"
#include "ui/error_handler.h"
#include "ui/field_loop.h"
#include "workflow/result_column.h"
#include "workflow/wage_screens.h"

namespace zebri {

namespace {

constexpr const char* kFileName = "Direkt.dat";
constexpr double kMaxContribution = 4200;  // DM a year at most, whatever the period

// The saved rectangle under the window: rows 5 to 19, columns 5 to 73.
constexpr int kWindowTop = 5, kWindowLeft = 5, kWindowRows = 15, kWindowCols = 69;

std::string Line(char ch, int n) { return std::string(static_cast<std::size_t>(n), ch); }

// The footer texts, 76 characters each, written on the footer line at column 3.
std::string ContributionHelp() {
  return "Versicherungsbeitrag (bis 250 DM/Monat bzw. 3000 DM/Jahr, max. 4200 DM/Jahr)";
}
std::string InsurableHelp() {
  return "0 keine Sozialversicherungspflicht           1 sozialversicherungspflichtig ";
}
std::string ComparisonFooter() {
  return Cp437("ESC = Nettolohnberechnung <E> = Ersparnis anzeigen  <──┘ Nächste Berechnung ");
}
std::string WindowFooter() {
  return Cp437("<S>  Werte in ASCII-Datei speichern                       <──┘   weiter") + Line(' ', 5);
}
std::string SavedFooter() { return "   ----- Daten wurden gespeichert ----" + Line(' ', 9); }

// The two fields of the input screen, in their order.
enum : int { kContributionField, kInsurableField, kRun };

// The contribution: at most 4200 DM and at most the gross wage; the choice 0 or 1.
AcceptedValues ContributionValues(const WageCase& c) {
  return {0, std::min(kMaxContribution, c.grossWage), 0};
}
AcceptedValues InsurableValues(const WageCase&) { return {0, 1, 1}; }

struct ComparisonField {
  double DirectInsurance::*value;
  int row;
  const char* label;  // at column 3
  int width;
  int maxIntegerPlaces;
  const char* mask;
  AcceptedValues (*accepted)(const WageCase& c);
  std::string (*help)();
  int back;
  int forward;
};

const std::array<ComparisonField, 2> kFields = {{
    {&DirectInsurance::contribution, 15, "Versich.beitrag... <           >", 11, 7, kAmountMask,
     ContributionValues, ContributionHelp, kContributionField, kInsurableField},
    {&DirectInsurance::contributionInsurable, 16, "Soz.vers.pflicht.. <  >", 2, 1, "#", InsurableValues,
     InsurableHelp, kContributionField, kRun},
}};
constexpr int kInputColumn = 23, kDisplayColumn = 24;

// One field from its help line to the field that follows. A refused value stays stored and the
// field is edited again, whatever key left it. Input errors only beep, as in the form.
int EditComparisonField(WageScreens& s, int no) {
  const ComparisonField& f = kFields[static_cast<std::size_t>(no)];
  const FieldSpec spec{.row = f.row,
                       .inputColumn = kInputColumn,
                       .width = f.width,
                       .maxIntegerPlaces = f.maxIntegerPlaces,
                       .displayColumn = kDisplayColumn,
                       .mask = f.mask,
                       .accepted = f.accepted(s.wageCase),
                       .help = f.help(),
                       .beepOnly = true};
  FieldHooks hooks;
  hooks.number = &(s.state.direct.*f.value);
  return EditScreenField(s.ui, spec, hooks) == FieldMove::Back ? f.back : f.forward;
}

// The input screen: the explanation, both fields with their last values, and the edit until
// the second field is left forward.
void EnterFields(WageScreens& s) {
  Console& con = s.ui.con;
  const DirectInsurance& d = s.state.direct;
  con.setColours(s.ui.colours.normal);
  ClearLeftPanel(con);
  // clang-format off
  static const std::array<const char*, 8> kExplanation = {
      "Nachfolgend wird der Nettolohn bzw.", "die Auszahlung unter  berücksichti-",
      "gung einer betrieblichen Direktver-", "sicherung  ermittelt.  Bitte  geben",
      "Sie  den  Versicherungsbeitrag  ein", "und machen Sie die Angabe,ob dieser",
      "der Sozialversicherungspflicht  un-", "terliegt oder nicht.",
  };
  // clang-format on
  for (std::size_t i = 0; i < kExplanation.size(); ++i)
    con.print(5 + static_cast<int>(i), 3, Cp437(kExplanation[i]));
  for (const ComparisonField& f : kFields) {
    con.print(f.row, 3, f.label);
    con.print(f.row, kDisplayColumn, FormatMasked(f.mask, d.*f.value));
  }
  int no = kContributionField;
  while (no != kRun) no = EditComparisonField(s, no);
}

// The result with the contribution, at column 3 (column 5 for the totals).
constexpr ResultColumn kColumn{
    3,
    28,
    {"Bruttoarbeitslohn.......", "- Lohnsteuer............", "- Kirchensteuer.........",
     "- Krankenversicherung...", "- Rentenversicherung....", "- Arbeitsl.versich......",
     "- Arbeitskammer........."},
    "+ Abzug/Zuzahlung......."};

// The run with the wages reduced by the contribution and its result on the left half; the wage
// case keeps the baseline wages, the result takes the run with the contribution.
void RunWithContribution(WageScreens& s) {
  Console& con = s.ui.con;
  DirectInsurance& d = s.state.direct;
  d.comparison =
      CompareWithContribution(s.wageCase, s.result, d.baseline, {d.contribution, d.contributionInsurable},
                              s.master.flatChurchTaxRate, RatesOf(s.master));
  const InsuranceComparison& k = d.comparison;
  s.result = k.result;

  con.setColours(s.ui.colours.normal);
  ClearLeftPanel(con);
  con.setColours(s.ui.colours.resultLines);
  con.showCursor(false);
  DrawResultColumn(con, kColumn,
                   {DeductionAmounts(k.reducedCase.grossWage, k.result), k.result.netWage,
                    k.reducedCase.payoutAdjustment, k.payout});
  con.setColours(s.ui.colours.normal);
}

std::string Amount(Extended v) { return FormatMasked(kAmountMask, Store(v)); }

void DrawWindow(WageScreens& s) {
  Console& con = s.ui.con;
  const DirectInsurance& d = s.state.direct;
  const InsuranceComparison& f = d.comparison;
  con.setColours(s.ui.colours.popupFrame);
  con.showCursor(false);
  con.print(5, 6, Line('\xDC', 67));
  for (int row = 6; row <= 19; ++row) {
    con.print(row, 6, Line(' ', 67));
    con.print(row, 6, "\xDD");
    con.print(row, 72, "\xDE");
  }
  con.print(19, 6, Line('\xDF', 67));

  struct WindowLine {
    int row;
    int column;
    const char* text;        // UTF-8
    const Extended* amount;  // at column 60; null: none
  };
  // clang-format off
  const std::array<WindowLine, 12> lines = {{
      {6, 8, "Direktversicherungsbeitrag = ", nullptr},
      {7, 8, "Lohn-/Kirchensteuer ohne Direktversicherung.....:   ", &f.taxWithout},
      {8, 8, "Lohn-/Kirchensteuer mit  Direktversicherung.....:  -", &f.taxWith},
      {9, 59, "────────────", nullptr},
      {10, 41, "STEUERVORTEIL", &f.taxAdvantage},
      {11, 59, "============", nullptr},
      {13, 8, "Auszahlung ohne Direktversicherung..............:   ", &f.payoutWithout},
      {14, 8, "Auszahlung  mit Direktversicherung..............:  -", &f.payoutWith},
      {15, 8, "zuzüglich pauschale Lohn- u. Kirchensteuer......:  +", nullptr},
      {16, 59, "────────────", nullptr},
      {17, 38, "EFFEKTIVER AUFWAND", &f.effectiveCost},
      {18, 59, "============", nullptr},
  }};
  // clang-format on
  con.setColours(s.ui.colours.popupText);
  for (const WindowLine& l : lines) {
    con.print(l.row, l.column, Cp437(l.text));
    if (l.amount) con.print(l.row, 60, Amount(*l.amount));
  }
  con.print(6, 37, FormatMasked("####.##", d.contribution));
  con.print(15, 60, FormatMasked(kAmountMask, f.flatTaxTotal));
  con.setColours(s.ui.colours.normal);
}

// The comparison's footer and key wait. True: Enter (the fields again); false: Esc.
bool ComparisonKeyWait(WageScreens& s) {
  Console& con = s.ui.con;
  for (;;) {
    WriteStatusLine(s.ui, 3, ComparisonFooter());
    con.locate(kFooterRow, 78, true);
    for (;;) {
      const Key k = con.waitKey();
      if (k == Key::Char(keych::Enter)) return true;
      if (k == Key::Char(keych::Esc)) return false;
      if (k == Key::Char('E') || k == Key::Char('e')) break;
    }
    ShowSavingsWindow(s);
  }
}

}  // namespace

Target StartDirectInsurance(WageScreens& s) {
  s.state.direct.baseline = BaselineOf(s.wageCase, s.result);
  return EnterContribution(s);
}

Target EnterContribution(WageScreens& s) {
  do {
    EnterFields(s);
    RunWithContribution(s);
  } while (ComparisonKeyWait(s));
  Console& con = s.ui.con;
  con.setColours(s.ui.colours.normal);
  ClearLeftPanel(con);
  return Target::WageFormRedraw;
}

void ShowSavingsWindow(WageScreens& s) {
  Console& con = s.ui.con;
  DirectInsurance& d = s.state.direct;
  SaveRegion(con, kWindowTop, kWindowLeft, kWindowRows, kWindowCols, d.savedChars, d.savedAttrs);
  DrawWindow(s);
  WriteStatusLine(s.ui, 3, WindowFooter());
  for (;;) {
    con.locate(kFooterRow, 78, true);
    const Key k = con.waitKey();
    if (k != Key::Char('S') && k != Key::Char('s')) break;
    ExportComparison(s);
  }
  RestoreRegion(con, kWindowTop, kWindowLeft, kWindowRows, kWindowCols, d.savedChars, d.savedAttrs);
}

std::string ComparisonFileText(const WageScreens& s) {
  const DirectInsurance& d = s.state.direct;
  const InsuranceComparison& f = d.comparison;
  // clang-format off
  const std::array<std::string, 8> lines = {
      FormatMasked(kAmountMask, d.contribution), Amount(f.taxWithout),
      Amount(f.taxWith),
      Amount(f.taxAdvantage),
      Amount(f.payoutWithout),
      Amount(f.payoutWith),
      FormatMasked(kAmountMask, f.flatTaxTotal),
      Amount(f.payoutDifference),
  };
  // clang-format on
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

void ExportComparison(WageScreens& s) {
  const std::string text = ComparisonFileText(s);
  const StepResult r = Guarded(s.ui, ErrorPlace::Other, step::ExportComparison,
                               [&] { WriteFileAtomically(ResolveName(kFileName), text); });
  // Only a file that was written is reported as saved.
  if (r == StepResult::Done) WriteStatusLine(s.ui, 3, SavedFooter());
}

}  // namespace zebri
