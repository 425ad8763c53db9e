// The result block beside the form, the net-to-gross search trial by trial, the result key wait,
// the heading prompt and the printout.
#include <array>
#include <functional>
#include <string>

#include "masterdata/engine_rates.h"
#include "platform/cp437.h"
#include "text/number_text.h"
#include "ui/error_handler.h"
#include "ui/text_editor.h"
#include "workflow/wage_screens.h"

namespace zebri {

namespace {

constexpr const char* kAmountMask = "#######.##";
constexpr int kHeadingWidth = 47;

std::string Centred(std::string_view text, int before, int after) {
  return std::string(static_cast<std::size_t>(before), ' ') + std::string(text) +
         std::string(static_cast<std::size_t>(after), ' ');
}

std::string Line10() { return std::string(10, '\xC4'); }

// The labels of the deduction rows 5 to 11 of the block and lines 7 to 13 of the printout.
const std::array<const char*, 7> kDeductionLabels = {
    "Bruttoarbeitslohn..........", "- Lohnsteuer...............", "- Kirchensteuer............",
    "- Krankenversicherung......", "- Rentenversicherung.......", "- Arbeitslosenversicherung.",
    "- Arbeitskammer............",
};

std::array<double, 7> DeductionAmounts(double gross, const WageResult& r) {
  return {gross,
          r.wageTax,
          r.churchTax,
          r.healthContribution,
          r.pensionContribution,
          r.unemploymentContribution,
          r.chamberLevy};
}

// Rows 5 to 17, columns 41 to 78, for the wage case as it stands.
void DrawResultBlock(WageScreens& s) {
  Console& con = s.ui.con;
  WageResult& r = s.result;
  con.setColours(s.ui.colours.title);
  con.showCursor(false);
  const auto amounts = DeductionAmounts(s.wageCase.grossWage, r);
  for (std::size_t i = 0; i < amounts.size(); ++i) {
    const int row = 5 + static_cast<int>(i);
    con.print(row, 41, kDeductionLabels[i]);
    con.print(row, 69, FormatMasked(kAmountMask, amounts[i]));
  }
  con.print(12, 69, Line10());
  r.netWage = computeNetWage(s.wageCase.grossWage, r);
  con.print(13, 43, "NETTOLOHN");
  con.print(13, 69, FormatMasked(kAmountMask, r.netWage));
  con.print(14, 41, "+ Abzug/Zuzahlung..........");
  con.print(14, 69, FormatMasked(kAmountMask, s.wageCase.payoutAdjustment));
  con.print(15, 69, Line10());
  con.print(16, 43, "AUSZAHLUNG");
  con.print(16, 69, FormatMasked(kAmountMask, computePayout(s.wageCase, r)));
  con.print(17, 69, std::string(10, '='));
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

// The 21 lines of the printout; each line is one step under the error handling, so a retried
// step builds its line anew. An abandoned step ends the printout.
void PrintResult(WageScreens& s) {
  Printer& p = s.printer;
  const WageCase& c = s.wageCase;
  const PrinterCodes& codes = s.codes;
  const double gross = s.wageCase.grossFromNet ? s.search.foundGross : c.grossWage;
  const double net = computeNetWage(gross, s.result);
  WageResult printed = s.result;
  printed.netWage = net;
  const double payout = computePayout(c, printed);
  const auto amounts = DeductionAmounts(gross, s.result);

  auto amount = [&](double v) {
    p.tab(69);
    p.print(FormatMasked(kAmountMask, v));
  };
  auto deductionRow = [&](std::size_t i) {
    p.tab(41);
    p.print(kDeductionLabels[i]);
    amount(amounts[i]);
  };
  auto text = [&](const char* label, std::string_view value) {
    p.print(label);
    p.print(value);
  };
  auto fundName = [&]() -> std::string {
    const double f = c.healthFund;
    for (std::size_t i = 0; i < s.master.funds.size(); ++i)
      if (f == static_cast<double>(i + 1)) return s.master.funds[i].name;
    return {};
  };
  auto plain = [&](const char* label, double v) {
    p.print(Cp437(label));
    p.printNumber(NumberText(v));
  };
  auto rule = [&](std::string line) {
    p.tab(69);
    p.print(line);
  };

  using LineBody = std::function<void()>;
  // clang-format off
  const std::array<LineBody, 21> lines = {
      [&] { p.controlLine(codes.printerReset); },
      [&] {},
      [&] { p.controlLine(codes.printerPitch); },
      [&] { p.controlLine(codes.printerUnderlineOn); },
      [&] { p.print(s.state.printHeading); },
      [&] { p.controlLine(codes.printerUnderlineOff); },
      [&] {
        p.print("Steuertabelle    : ");
        PrintPeriod(p, c);
        deductionRow(0);
      },
      [&] {
        text("Tabellenart      : ", c.tableKind == kTableGeneral   ? "allgemeine"
                                    : c.tableKind == kTableSpecial ? "besondere"
                                                                   : "");
        deductionRow(1);
      },
      [&] {
        text("Krankenkasse     : ", fundName());
        deductionRow(2);
      },
      [&] {
        text("Rentenversich.   : ", YesNo(c.pensionInsured));
        deductionRow(3);
      },
      [&] {
        text("Arbl.versicherung: ", YesNo(c.unemploymentInsured));
        deductionRow(4);
      },
      [&] {
        text("Kirchensteuer    : ", YesNo(c.churchTaxLiable));
        deductionRow(5);
      },
      [&] { deductionRow(6); },
      [&] {
        plain("Steuerklasse     :", c.taxClass);
        rule(Line10());
      },
      [&] {
        plain("Kinderfreibeträge:", c.childAllowances);
        p.tab(43);
        p.print("NETTOLOHN");
        amount(net);
      },
      [&] {
        plain("Steuerfreibetrag :", c.periodAllowance);
        p.tab(41);
        p.print("+ Abzug/Zuzahlung..........");
        amount(c.payoutAdjustment);
      },
      [&] { rule(Line10()); },
      [&] {
        p.print("Steuerpflichtig  : ");
        p.print(FormatMasked(kAmountMask, c.taxableWage));
        p.tab(43);
        p.print("AUSZAHLUNG");
        amount(payout);
      },
      [&] {
        p.print("Sozialver.pfl.   : ");
        p.print(FormatMasked(kAmountMask, c.insurableWage));
        rule(std::string(10, '='));
      },
      [&] {},
      [&] { p.controlLine(codes.printerPageEnd); },
  };
  // clang-format on

  // The sink is closed on every way out, the jump of a printer time-out included.
  struct Closer {
    Printer& p;
    ~Closer() {
      try {
        p.close();
      } catch (const RunError&) {
        // Nothing is left to send: every line has ended or been dropped.
      }
    }
  };
  if (Guarded(s.ui, ErrorPlace::ResultPrintout, step::ResultPrintout, [&] { p.open(); }) != StepResult::Done)
    return;
  Closer closer{p};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool control = i == 0 || i == 2 || i == 3 || i == 5 || i == 20;
    const StepResult r = Guarded(s.ui, ErrorPlace::ResultPrintout, step::ResultPrintout, [&] {
      lines[i]();
      if (!control) p.endLine();
    });
    if (r == StepResult::Abandoned) return;
  }
}

// "Überschrift: <...>" on the footer line; true when the printout follows.
bool EditHeading(WageScreens& s) {
  Ui& ui = s.ui;
  Console& con = ui.con;
  WorkflowState& st = s.state;
  con.setColours(ui.colours.normal);
  const std::string blanks(kHeadingWidth, ' ');
  con.print(kFooterRow, 3, Cp437("Überschrift: <") + blanks + ">" + std::string(15, ' '));
  con.print(kFooterRow, 17, st.printHeading);
  InputField& in = ui.field;
  PrepareField(in, kFooterRow, 17, kHeadingWidth);
  EditTextField(ui);
  const FieldExit exit = in.exit;
  if (exit == FieldExit::BackUnchanged) return false;
  if (exit != FieldExit::OnUnchanged) st.printHeading = in.textValue;
  con.print(kFooterRow, 17, blanks);
  con.showCursor(false);
  con.print(kFooterRow, 17, st.printHeading);
  return exit != FieldExit::AcceptedAndBack;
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
