// The result block beside the form, the net-to-gross search trial by trial, the result key wait,
// the heading prompt and the printout.
#include <array>
#include <string>

#include "masterdata/engine_rates.h"
#include "platform/cp437.h"
#include "text/number_text.h"
#include "ui/error_handler.h"
#include "ui/field_loop.h"
#include "workflow/result_column.h"
#include "workflow/wage_screens.h"

namespace zebri {

namespace {

constexpr int kHeadingWidth = 47;

std::string Centred(std::string_view text, int before, int after) {
  return std::string(static_cast<std::size_t>(before), ' ') + std::string(text) +
         std::string(static_cast<std::size_t>(after), ' ');
}

std::string Line10() { return std::string(10, '\xC4'); }

// The block beside the form; its deduction labels are also those of lines 7 to 13 of the printout.
constexpr ResultColumn kBlock{
    41,
    69,
    {"Bruttoarbeitslohn..........", "- Lohnsteuer...............", "- Kirchensteuer............",
     "- Krankenversicherung......", "- Rentenversicherung.......", "- Arbeitslosenversicherung.",
     "- Arbeitskammer............"},
    "+ Abzug/Zuzahlung.........."};
constexpr const std::array<const char*, 7>& kDeductionLabels = kBlock.deductionLabels;

// Rows 5 to 17, columns 41 to 78, for the wage case as it stands.
void DrawResultBlock(WageScreens& s) {
  Console& con = s.ui.con;
  WageResult& r = s.result;
  con.setColours(s.ui.colours.title);
  con.showCursor(false);
  r.netWage = computeNetWage(s.wageCase.grossWage, r);
  DrawResultColumn(con, kBlock,
                   {DeductionAmounts(s.wageCase.grossWage, r), r.netWage, s.wageCase.payoutAdjustment,
                    computePayout(s.wageCase, r)});
}

// The period as the printout names it: "Monat '93", "Tage '93 ( 5 )", "Wochen '93 ( 2 )", "Jahr '93 ".
void PrintPeriod(Printer& p, const WageCase& c) {
  if (c.period == kPeriodMonth) p.print("Monat '93");
  if (c.period == kPeriodDay || c.period == kPeriodWeek) {
    p.print(c.period == kPeriodDay ? "Tage '93 (" : "Wochen '93 (");
    p.printNumber(NumberText(c.periodCount));
    p.print(")");
  }
  if (c.period == kPeriodYear) p.print("Jahr '93 ");
}

const char* YesNo(double v) { return v == 0 ? "nein" : v == 1 ? "ja" : ""; }

// The left half of a printout line: a label and the wage case value after it.
enum class LeftPart {
  None,
  Heading,
  Period,
  TableKind,
  Fund,
  Pension,
  Unemployment,
  ChurchTax,
  TaxClass,
  Children,
  Allowance,
  Taxable,
  Insurable,
};

// The right half: a row of the result block, its amount at column 69.
enum class RightPart { None, Deduction, Net, Adjustment, Payout, Rule, DoubleRule };

// One line of the printout: a control string as a line of its own, or a left and a right part
// followed by the line end.
struct PrintoutLine {
  const std::string PrinterCodes::*control;  // null: not a control line
  LeftPart left;
  RightPart right;
  std::size_t deduction = 0;  // RightPart::Deduction: the row of kDeductionLabels
};

// clang-format off
constexpr std::array<PrintoutLine, 21> kPrintout = {{
    {&PrinterCodes::printerReset,        LeftPart::None,         RightPart::None},
    {nullptr,                            LeftPart::None,         RightPart::None},
    {&PrinterCodes::printerPitch,        LeftPart::None,         RightPart::None},
    {&PrinterCodes::printerUnderlineOn,  LeftPart::None,         RightPart::None},
    {nullptr,                            LeftPart::Heading,      RightPart::None},
    {&PrinterCodes::printerUnderlineOff, LeftPart::None,         RightPart::None},
    {nullptr,                            LeftPart::Period,       RightPart::Deduction, 0},
    {nullptr,                            LeftPart::TableKind,    RightPart::Deduction, 1},
    {nullptr,                            LeftPart::Fund,         RightPart::Deduction, 2},
    {nullptr,                            LeftPart::Pension,      RightPart::Deduction, 3},
    {nullptr,                            LeftPart::Unemployment, RightPart::Deduction, 4},
    {nullptr,                            LeftPart::ChurchTax,    RightPart::Deduction, 5},
    {nullptr,                            LeftPart::None,         RightPart::Deduction, 6},
    {nullptr,                            LeftPart::TaxClass,     RightPart::Rule},
    {nullptr,                            LeftPart::Children,     RightPart::Net},
    {nullptr,                            LeftPart::Allowance,    RightPart::Adjustment},
    {nullptr,                            LeftPart::None,         RightPart::Rule},
    {nullptr,                            LeftPart::Taxable,      RightPart::Payout},
    {nullptr,                            LeftPart::Insurable,    RightPart::DoubleRule},
    {nullptr,                            LeftPart::None,         RightPart::None},
    {&PrinterCodes::printerPageEnd,      LeftPart::None,         RightPart::None},
}};
// clang-format on

// The amounts of a printout; in net-to-gross mode they are those of the gross wage found.
struct Printout {
  Printer& p;
  const WageScreens& s;
  std::array<double, 7> deductions;
  double net;
  double payout;
};

Printout PrintoutOf(WageScreens& s) {
  const double gross = s.wageCase.grossFromNet ? s.search.foundGross : s.wageCase.grossWage;
  WageResult printed = s.result;
  printed.netWage = computeNetWage(gross, s.result);
  return {s.printer, s, DeductionAmounts(gross, s.result), printed.netWage,
          computePayout(s.wageCase, printed)};
}

// The name of the case's fund, or nothing for a fund number outside 1..5.
std::string FundName(const WageScreens& s) {
  const double f = s.wageCase.healthFund;
  for (std::size_t i = 0; i < s.master.funds.size(); ++i)
    if (f == static_cast<double>(i + 1)) return s.master.funds[i].name;
  return {};
}

void PrintLeft(const Printout& o, LeftPart part) {
  Printer& p = o.p;
  const WageCase& c = o.s.wageCase;
  auto text = [&](const char* label, std::string_view value) {
    p.print(label);
    p.print(value);
  };
  auto plain = [&](const char* label, double v) {
    p.print(Cp437(label));
    p.printNumber(NumberText(v));
  };
  switch (part) {
    case LeftPart::None: break;
    case LeftPart::Heading: p.print(o.s.state.printHeading); break;
    case LeftPart::Period:
      p.print("Steuertabelle    : ");
      PrintPeriod(p, c);
      break;
    case LeftPart::TableKind:
      text("Tabellenart      : ", c.tableKind == kTableGeneral   ? "allgemeine"
                                  : c.tableKind == kTableSpecial ? "besondere"
                                                                 : "");
      break;
    case LeftPart::Fund: text("Krankenkasse     : ", FundName(o.s)); break;
    case LeftPart::Pension: text("Rentenversich.   : ", YesNo(c.pensionInsured)); break;
    case LeftPart::Unemployment: text("Arbl.versicherung: ", YesNo(c.unemploymentInsured)); break;
    case LeftPart::ChurchTax: text("Kirchensteuer    : ", YesNo(c.churchTaxLiable)); break;
    case LeftPart::TaxClass: plain("Steuerklasse     :", c.taxClass); break;
    case LeftPart::Children: plain("Kinderfreibeträge:", c.childAllowances); break;
    case LeftPart::Allowance: plain("Steuerfreibetrag :", c.periodAllowance); break;
    case LeftPart::Taxable: text("Steuerpflichtig  : ", FormatMasked(kAmountMask, c.taxableWage)); break;
    case LeftPart::Insurable: text("Sozialver.pfl.   : ", FormatMasked(kAmountMask, c.insurableWage)); break;
  }
}

void PrintRight(const Printout& o, const PrintoutLine& line) {
  Printer& p = o.p;
  auto row = [&](int column, const char* label, double amount) {
    p.tab(column);
    p.print(label);
    p.tab(69);
    p.print(FormatMasked(kAmountMask, amount));
  };
  auto rule = [&](const std::string& text) {
    p.tab(69);
    p.print(text);
  };
  switch (line.right) {
    case RightPart::None: break;
    case RightPart::Deduction: row(41, kDeductionLabels[line.deduction], o.deductions[line.deduction]); break;
    case RightPart::Net: row(43, "NETTOLOHN", o.net); break;
    case RightPart::Adjustment: row(41, kBlock.adjustmentLabel, o.s.wageCase.payoutAdjustment); break;
    case RightPart::Payout: row(43, "AUSZAHLUNG", o.payout); break;
    case RightPart::Rule: rule(Line10()); break;
    case RightPart::DoubleRule: rule(std::string(10, '=')); break;
  }
}

// The printout line by line; each line is one step under the error handling, so a retried
// step builds its line anew. An abandoned step ends the printout.
void PrintResult(WageScreens& s) {
  const Printout o = PrintoutOf(s);
  Printer& p = s.printer;

  // The sink is closed on every way out, the jump of a printer time-out included.
  struct Closer {
    Printer& p;
    ~Closer() { p.closeAfterPrintout(); }
  };
  if (Guarded(s.ui, ErrorPlace::ResultPrintout, step::ResultPrintout, [&] { p.open(); }) != StepResult::Done)
    return;
  Closer closer{p};
  for (const PrintoutLine& line : kPrintout) {
    const StepResult r = Guarded(s.ui, ErrorPlace::ResultPrintout, step::ResultPrintout, [&] {
      if (line.control) {
        p.controlLine(s.codes.*line.control);
        return;
      }
      PrintLeft(o, line.left);
      PrintRight(o, line);
      p.endLine();
    });
    if (r == StepResult::Abandoned) return;
  }
  // The whole printout reaches the printer before the key wait.
  Guarded(s.ui, ErrorPlace::ResultPrintout, step::ResultPrintout, [&] { p.flush(); });
}

// "Überschrift: <...>" on the footer line; true when the printout follows.
bool EditHeading(WageScreens& s) {
  Ui& ui = s.ui;
  Console& con = ui.con;
  WorkflowState& st = s.state;
  const FieldSpec spec{
      .row = kFooterRow, .inputColumn = 17, .width = kHeadingWidth, .displayColumn = 17, .text = true};
  con.setColours(ui.colours.normal);
  con.print(kFooterRow, 3,
            Cp437("Überschrift: <") + std::string(kHeadingWidth, ' ') + ">" + std::string(15, ' '));
  con.print(spec.row, spec.displayColumn, st.printHeading);
  FieldHooks hooks;
  hooks.text = &st.printHeading;
  return EditScreenField(ui, spec, hooks) == FieldMove::Forward;
}

}  // namespace

std::string UnreachableMessage() {
  std::string text = Cp437(" Nettolohn nicht erreichbar - Taste drücken");
  text.resize(76, ' ');
  return text;
}

Target RunCalculation(WageScreens& s) {
  const EngineRates rates = RatesOf(s.master);
  RunFull(s.wageCase, s.result, s.search, rates);
  for (;;) {
    DrawResultBlock(s);
    if (!s.wageCase.grossFromNet) break;
    WriteStatusLine(s.ui, 3, Centred("Berechnung...", 31, 32));
    s.ui.con.flush();
    const SearchOutcome outcome = NetSearchStep(s.wageCase, s.search, s.result.netWage);
    if (outcome == SearchOutcome::Found) break;
    if (outcome == SearchOutcome::Unreachable) {
      // The block shows the last trial; the user sees why the search stopped.
      Console& con = s.ui.con;
      con.beep();
      WriteStatusLine(s.ui, 3, UnreachableMessage());
      con.locate(kFooterRow, 78, true);
      con.waitKey();
      break;
    }
    RunTrial(s.wageCase, s.result, rates);
  }
  return Target::ResultKeyWait;
}

Target ResultKeyWait(WageScreens& s) {
  Console& con = s.ui.con;
  WriteStatusLine(s.ui, 3, s.state.resultHelpLine);
  con.locate(kFooterRow, 78, true);
  for (;;) {
    const Key k = con.waitKey();
    if (k == Key::Char(keych::Enter)) return Target::WageFormContinue;
    if (k == Key::Char(keych::Esc)) return Target::StartScreen;
    if (k == Key::Char('d') || k == Key::Char('D')) {
      if (!EditHeading(s)) return Target::WageFormContinue;
      con.showCursor(false);
      WriteStatusLine(s.ui, 3, Centred("Drucken...", 33, 33));
      con.flush();
      PrintResult(s);
      return Target::ResultKeyWait;
    }
    if ((k == Key::Char('v') || k == Key::Char('V')) && !s.wageCase.grossFromNet)
      return Target::DirectInsurance;
  }
}

}  // namespace zebri
