// The direct insurance comparison: two fields on the left half, the quiet run with the wages
// reduced by the contribution, its result beside the baseline's result block, the savings
// window over both, and the export of the comparison to "Direkt.dat".
#include <array>
#include <string>

#include "engine/arithmetic.h"
#include "masterdata/engine_rates.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "text/number_text.h"
#include "ui/error_handler.h"
#include "ui/field_loop.h"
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

struct ComparisonField {
  double DirectInsurance::*value;
  int row;
  int width;
  int maxIntegerPlaces;
  const char* mask;
  std::string (*help)();
  int back;
  int forward;
};

const std::array<ComparisonField, 2> kFields = {{
    {&DirectInsurance::contribution, 15, 11, 7, "#######.##", ContributionHelp, kContributionField,
     kInsurableField},
    {&DirectInsurance::contributionInsurable, 16, 2, 1, "#", InsurableHelp, kContributionField, kRun},
}};
constexpr int kInputColumn = 23, kDisplayColumn = 24;

bool IsAccepted(const WageScreens& s, int no, double v) {
  if (no == kInsurableField) return v == 0 || v == 1;
  return !(kMaxContribution < v || s.wageCase.grossWage < v || v < 0);
}

// One field from its help line to the field that follows. A refused value stays stored and the
// field is edited again, whatever key left it.
int EditComparisonField(WageScreens& s, int no) {
  const ComparisonField& f = kFields[static_cast<std::size_t>(no)];
  double& value = s.state.direct.*f.value;
  FieldHooks hooks = NumberHooks(value, f.mask);
  hooks.prompt = [&] { WriteStatusLine(s.ui, 3, f.help()); };
  hooks.accept = [&](const InputField&) { return IsAccepted(s, no, value); };
  const FieldPlace place{f.row, kInputColumn, f.width, f.maxIntegerPlaces, kDisplayColumn};
  return EditScreenField(s.ui, place, hooks) == FieldMove::Back ? f.back : f.forward;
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
  con.print(15, 3, "Versich.beitrag... <           >");
  con.print(15, kDisplayColumn, FormatMasked("#######.##", d.contribution));
  con.print(16, 3, "Soz.vers.pflicht.. <  >");
  con.print(16, kDisplayColumn, FormatMasked("#", d.contributionInsurable));
  int no = kContributionField;
  while (no != kRun) no = EditComparisonField(s, no);
}

// Puts the baseline wages back into the wage case on every way out of the run.
struct BaselineWages {
  WageCase& c;
  const DirectInsurance& d;
  ~BaselineWages() {
    c.grossWage = d.baseGrossWage;
    c.taxableWage = d.baseTaxableWage;
    c.insurableWage = d.baseInsurableWage;
  }
};

// The labels at column 3 (column 5 for the totals) of the result with the contribution.
const std::array<const char*, 7> kDeductionLabels = {
    "Bruttoarbeitslohn.......", "- Lohnsteuer............", "- Kirchensteuer.........",
    "- Krankenversicherung...", "- Rentenversicherung....", "- Arbeitsl.versich......",
    "- Arbeitskammer.........",
};

// The quiet run with the reduced wages and its result on the left half; the wage
// case holds the baseline wages again afterwards, the result keeps the run with the contribution.
void RunWithContribution(WageScreens& s) {
  Console& con = s.ui.con;
  WageCase& c = s.wageCase;
  WageResult& r = s.result;
  const DirectInsurance& d = s.state.direct;
  BaselineWages restore{c, d};
  c.grossWage = Store(Ext(c.grossWage) - d.contribution);
  c.taxableWage = Store(Ext(c.taxableWage) - d.contribution);
  if (d.contributionInsurable == 0) c.insurableWage = Store(Ext(c.insurableWage) - d.contribution);
  RunQuiet(c, r, s.search, RatesOf(s.master));

  con.setColours(s.ui.colours.normal);
  ClearLeftPanel(con);
  con.setColours(s.ui.colours.resultLines);
  con.showCursor(false);
  const std::array<double, 7> amounts = {c.grossWage,           r.wageTax,
                                         r.churchTax,           r.healthContribution,
                                         r.pensionContribution, r.unemploymentContribution,
                                         r.chamberLevy};
  for (std::size_t i = 0; i < amounts.size(); ++i) {
    const int row = 5 + static_cast<int>(i);
    con.print(row, 3, kDeductionLabels[i]);
    con.print(row, 28, FormatMasked(kAmountMask, amounts[i]));
  }
  con.print(12, 28, Line('\xC4', 10));
  r.netWage = computeNetWage(c.grossWage, r);
  con.print(13, 5, "NETTOLOHN");
  con.print(13, 28, FormatMasked(kAmountMask, r.netWage));
  con.print(14, 3, "+ Abzug/Zuzahlung.......");
  con.print(14, 28, FormatMasked(kAmountMask, c.payoutAdjustment));
  con.print(15, 28, Line('\xC4', 10));
  con.print(16, 5, "AUSZAHLUNG");
  con.print(16, 28, FormatMasked(kAmountMask, computePayout(c, r)));
  con.print(17, 28, Line('=', 10));
  con.setColours(s.ui.colours.normal);
}

// The sums and differences of the comparison, formed in the extended format in the written
// order; each is rounded only when it is formatted.
struct Figures {
  Extended taxWithout;
  Extended taxWith;
  Extended taxAdvantage;
  Extended payoutWithout;
  Extended payoutWith;
  Extended effectiveCost;
};

Figures FiguresOf(const WageScreens& s) {
  const DirectInsurance& d = s.state.direct;
  const WageResult& r = s.result;
  Figures f{};
  f.taxWithout = Ext(d.baseChurchTax) + d.baseWageTax;
  f.taxWith = Ext(r.churchTax) + r.wageTax;
  f.taxAdvantage = ((Ext(d.baseChurchTax) + d.baseWageTax) - r.wageTax) - r.churchTax;
  f.payoutWithout = Ext(d.basePayoutAdjustment) + d.baseNetWage;
  f.payoutWith = Ext(s.wageCase.payoutAdjustment) + r.netWage;
  f.effectiveCost = (f.payoutWithout - f.payoutWith) + d.flatTaxTotal;
  return f;
}

std::string Amount(Extended v) { return FormatMasked(kAmountMask, Store(v)); }

// The flat-rate wage tax of 15 % and the church tax on it, cut to pfennigs.
void FormFlatTaxes(WageScreens& s) {
  DirectInsurance& d = s.state.direct;
  d.flatWageTax = Store(Ext(0.15) * d.contribution);
  d.flatChurchTax = 0;
  if (s.wageCase.churchTaxLiable == 1) {
    d.flatChurchTax = Store((Ext(s.master.flatChurchTaxRate) * d.flatWageTax) * Ext(0.0100000001));
    d.flatChurchTax = Store(Int(100 * Ext(d.flatChurchTax)) / 100);
  }
  d.flatTaxTotal = Store(Ext(d.flatChurchTax) + d.flatWageTax);
}

void DrawWindow(WageScreens& s) {
  Console& con = s.ui.con;
  const DirectInsurance& d = s.state.direct;
  con.setColours(s.ui.colours.popupFrame);
  con.showCursor(false);
  con.print(5, 6, Line('\xDC', 67));
  for (int row = 6; row <= 19; ++row) {
    con.print(row, 6, Line(' ', 67));
    con.print(row, 6, "\xDD");
    con.print(row, 72, "\xDE");
  }
  con.print(19, 6, Line('\xDF', 67));

  const Figures f = FiguresOf(s);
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
  con.print(15, 60, FormatMasked(kAmountMask, d.flatTaxTotal));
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
  DirectInsurance& d = s.state.direct;
  d.baseGrossWage = s.wageCase.grossWage;
  d.baseTaxableWage = s.wageCase.taxableWage;
  d.baseInsurableWage = s.wageCase.insurableWage;
  d.baseWageTax = s.result.wageTax;
  d.baseChurchTax = s.result.churchTax;
  d.baseNetWage = s.result.netWage;
  d.basePayoutAdjustment = s.wageCase.payoutAdjustment;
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
  FormFlatTaxes(s);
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
  const Figures f = FiguresOf(s);
  const DirectInsurance& d = s.state.direct;
  // clang-format off
  const std::array<std::string, 8> lines = {
      FormatMasked(kAmountMask, d.contribution), Amount(f.taxWithout),
      Amount(f.taxWith),
      Amount(f.taxAdvantage),
      Amount(f.payoutWithout),
      Amount(f.payoutWith),
      FormatMasked(kAmountMask, d.flatTaxTotal),
      Amount(f.payoutWithout - f.payoutWith),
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
