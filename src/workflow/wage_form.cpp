// The wage case form: a chain of field states over one table of fields. Every value shown is
// the current content of the wage case, so a calculation starts from the previous one.
#include <array>

#include "engine/case_fields.h"
#include "platform/cp437.h"
#include "text/number_text.h"
#include "ui/field_loop.h"
#include "workflow/wage_screens.h"

namespace zebri {

namespace {

// Field numbers of the chain: the case fields in form order; kCalculate is where the last
// field leads forward.
constexpr int No(CaseField f) { return static_cast<int>(f); }
enum : int {
  kPeriod = No(CaseField::Period),
  kPeriodCount = No(CaseField::PeriodCount),
  kTableKind = No(CaseField::TableKind),
  kHealthFund = No(CaseField::HealthFund),
  kPension = No(CaseField::PensionInsured),
  kUnemployment = No(CaseField::UnemploymentInsured),
  kChurchTax = No(CaseField::ChurchTaxLiable),
  kTaxClass = No(CaseField::TaxClass),
  kChildren = No(CaseField::ChildAllowances),
  kAllowance = No(CaseField::PeriodAllowance),
  kGrossWage = No(CaseField::GrossWage),
  kTaxableWage = No(CaseField::TaxableWage),
  kInsurableWage = No(CaseField::InsurableWage),
  kAdjustment = No(CaseField::PayoutAdjustment),
  kCalculate = static_cast<int>(kCaseFields.size()),
};

// Where a case field sits on the form; its member, width, places and accepted values come
// from kCaseFields.
struct FormField {
  int row;
  int inputColumn;
  const char* mask;
  int displayColumn;
  int back;
  int forward;
  const char* help;  // UTF-8, filled with blanks to 76; null: built when the form is drawn
};

// Back and forward targets for the plain case; the day/week count and net-to-gross mode
// change them (BackTarget, ForwardTarget).
// clang-format off
const std::array<FormField, kCaseFields.size()> kFields = {{
    {5, 23, "#", 24, kPeriod, kTableKind,
     "1 Monatstabelle     2 Tagestabelle     3 Wochentabelle     4 Jahrestabelle"},
    {5, 35, "##", 36, kPeriod, kTableKind,
     "1 Monatstabelle     2 Tagestabelle     3 Wochentabelle     4 Jahrestabelle"},
    {6, 23, "#", 24, kPeriod, kHealthFund,
     "1 allgemeine Steuertabelle (normal)  2 besondere Steuertabelle (z.B. Beamte)"},
    {7, 23, "#", 24, kTableKind, kPension, nullptr},
    {8, 23, "#", 24, kHealthFund, kUnemployment,
     "0  rentenversicherungfrei (z.B. Beamte)      1 rentenversicherungspflichtig"},
    {9, 23, "#", 24, kPension, kChurchTax,
     "0  arbeitslosenversicherungsfrei      1  arbeitslosenversicherungspflichtig"},
    {10, 23, "#", 24, kUnemployment, kTaxClass,
     "0  keine Kirchensteuer                            1  kirchensteuerpflichtig"},
    {12, 23, "#", 24, kChurchTax, kChildren,
     "Steuerklasse lt. Lohnsteuerkarte"},
    {13, 23, "##.#", 24, kTaxClass, kAllowance,
     "Anzahl der Kinderfreibeträge lt. Lohnsteuerkarte"},
    {14, 23, kAmountMask, 24, kChildren, kGrossWage,
     "je nach Tabelle Monats/Tages/Wochen/Jahresfreibetrag lt. Lohnsteuerkarte"},
    {16, 23, kAmountMask, 24, kAllowance, kTaxableWage, nullptr},
    {17, 23, kAmountMask, 24, kGrossWage, kInsurableWage,
     "<──┘ = BRUTTOLOHN Übernehmen                              ↓  = Überspringen "},
    {18, 23, kAmountMask, 24, kTaxableWage, kAdjustment,
     "<──┘ = Steuerpflichtigen Lohn übernehmen                  ↓  = Überspringen "},
    {19, 23, kAmountMask, 24, kInsurableWage, kCalculate,
     "z.B. Vorschuß (mit Minuszeichen) oder Festbetrag bei freiwillig Versicherten"},
}};
// clang-format on

// The label of each case field but the day/week count, in drawing order; its value stands
// where kFields shows it.
struct FormLabel {
  int field;
  const char* text;  // null: the gross wage's, which follows the mode
};

const std::array<FormLabel, 13> kLabels = {{
    {kPeriod, "Steuertabelle..... <  >"},
    {kTableKind, "Tabellenart....... <  >"},
    {kHealthFund, "Krankenkasse...... <  >"},
    {kPension, "Rentenversich.pfl. <  >"},
    {kUnemployment, "Arb.l.versich.pfl. <  >"},
    {kChurchTax, "Kirchensteuerpfl.. <  >"},
    {kTaxClass, "Steuerklasse...... <  >"},
    {kChildren, "Kinderfreibeträge. <     >"},
    {kAllowance, "Freibetrag........ <           >"},
    {kGrossWage, nullptr},
    {kTaxableWage, "Steuerpflichtig... <           >"},
    {kInsurableWage, "Sozialvers.pfl.... <           >"},
    {kAdjustment, "Abzug/Zuzahlung... <           >"},
}};

constexpr int kHelpWidth = 76;

std::string HelpText(const char* utf8) {
  std::string s = Cp437(utf8);
  if (s.size() < kHelpWidth) s.append(kHelpWidth - s.size(), ' ');
  return s;
}

bool DayOrWeek(const WageCase& c) { return c.period == kPeriodDay || c.period == kPeriodWeek; }

// The case field's value where the form shows it.
void ShowValue(WageScreens& s, int no) {
  const FormField& f = kFields[no];
  s.ui.con.print(f.row, f.displayColumn, FormatMasked(f.mask, s.wageCase.*kCaseFields[no].member));
}

// "  Tage <   >" or "Wochen <   >" and the count, for the day and week periods only.
void ShowPeriodCountLabel(WageScreens& s) {
  const WageCase& c = s.wageCase;
  if (!DayOrWeek(c)) return;
  s.ui.con.print(5, 27, c.period == kPeriodDay ? "  Tage <   >" : "Wochen <   >");
  ShowValue(s, kPeriodCount);
}

int BackTarget(const WageScreens& s, int no) {
  if (no == kTableKind && DayOrWeek(s.wageCase)) return kPeriodCount;
  if (no == kAdjustment && s.wageCase.grossFromNet) return kGrossWage;
  return kFields[no].back;
}

int ForwardTarget(WageScreens& s, int no) {
  Console& con = s.ui.con;
  if (no == kPeriod && DayOrWeek(s.wageCase)) {
    ShowPeriodCountLabel(s);
    return kPeriodCount;
  }
  if (no == kGrossWage && s.wageCase.grossFromNet) {
    // The search moves the taxable and insurable wage with the gross wage.
    const std::string skipped = Cp437("  entfällt ");
    con.print(17, 23, skipped);
    con.print(18, 23, skipped);
    return kAdjustment;
  }
  return kFields[no].forward;
}

const std::string& HelpLine(const WageScreens& s, int no) {
  static const auto fixed = [] {
    std::array<std::string, kFields.size()> lines;
    for (std::size_t i = 0; i < kFields.size(); ++i)
      if (kFields[i].help) lines[i] = HelpText(kFields[i].help);
    return lines;
  }();
  if (no == kHealthFund) return s.state.fundHelpLine;
  if (no == kGrossWage) return s.state.wageHelpLine;
  return fixed[no];
}

// One field from its help line to the field that follows. Input errors only beep in the form.
int EditWageField(WageScreens& s, int no) {
  Ui& ui = s.ui;
  Console& con = ui.con;
  const FormField& f = kFields[no];
  const CaseFieldRule& rule = kCaseFields[no];
  FieldSpec spec{.row = f.row,
                 .inputColumn = f.inputColumn,
                 .width = rule.width,
                 .maxIntegerPlaces = rule.maxIntegerPlaces,
                 .displayColumn = f.displayColumn,
                 .mask = f.mask,
                 .accepted = rule.accepted,
                 .beepOnly = true};
  FieldHooks hooks;
  double& value = s.wageCase.*rule.member;
  hooks.number = &value;
  if (no == kHealthFund) {
    // The fund line can be shorter than the line it replaces.
    hooks.prompt = [&] {
      con.setColours(ui.colours.normal);
      con.print(kFooterRow, 3, ui.footers.footerBlank);
      WriteStatusLine(ui, 3, HelpLine(s, no));
    };
  } else {
    spec.help = HelpLine(s, no);
  }
  if (no == kPeriod) hooks.prompt = [&] { con.print(5, 27, std::string(12, ' ')); };
  // A day or week count of 0 counts one; an untouched taxable or insurable wage takes the wage
  // above it.
  hooks.complete = [&](const FieldResult& in) {
    if (no == kPeriodCount && value == 0) value = 1;
    if (in.enterOnUntouched) {
      if (no == kTaxableWage) value = s.wageCase.grossWage;
      if (no == kInsurableWage) value = s.wageCase.taxableWage;
    }
  };
  hooks.showUnchanged = no != kAllowance;
  return EditScreenField(ui, spec, hooks) == FieldMove::Back ? BackTarget(s, no) : ForwardTarget(s, no);
}

Target EditWageFields(WageScreens& s, int no) {
  while (no != kCalculate) no = EditWageField(s, no);
  return Target::Calculation;
}

}  // namespace

Target OpenWageCaseForm(WageScreens& s) {
  Ui& ui = s.ui;
  Console& con = ui.con;
  con.setColours(ui.colours.normal);
  ClearFrameInterior(con);
  con.setColours(ui.colours.title);
  con.print(2, 19, "N E T T O L O H N B E R E C H N U N G   '93");
  if (s.wageCase.grossFromNet) con.print(2, 19, Cp437("N E T T O       ──>     B R U T T O   '93  "));
  con.setColours(ui.colours.normal);
  con.print(4, 39, "\xD1");
  for (int row = 5; row <= 19; ++row) con.print(row, 39, "\xB3");
  con.print(20, 39, "\xCF");
  con.print(kFooterRow, 2, ui.footers.footerBlank);
  return RedrawWageCaseForm(s);
}

Target RedrawWageCaseForm(WageScreens& s) {
  Console& con = s.ui.con;
  const bool netToGross = s.wageCase.grossFromNet;
  con.setColours(s.ui.colours.normal);
  for (const FormLabel& l : kLabels) {
    const char* text = l.text       ? l.text
                       : netToGross ? "NETTOLOHN......... <           >"
                                    : "BRUTTOLOHN........ <           >";
    con.print(kFields[l.field].row, 3, Cp437(text));
    ShowValue(s, l.field);
    if (l.field == kPeriod) ShowPeriodCountLabel(s);
  }

  WorkflowState& st = s.state;
  st.fundHelpLine = "1  ";
  for (std::size_t i = 0; i < s.master.funds.size(); ++i) {
    if (i > 0) st.fundHelpLine += "    " + std::to_string(i + 1) + "  ";
    st.fundHelpLine += s.master.funds[i].name;
  }
  st.fundHelpLine += "  ";
  st.wageHelpLine = HelpText(netToGross ? "Bitte geben Sie den Nettolohn ein"
                                        : "Gesamter Bruttoarbeitslohn einschl. steuerfreien "
                                          "Bezügen wie. z.B. Fahrgeld");
  st.resultHelpLine =
      Cp437(netToGross ? "ESC ==> Hauptmenü           <D> = Drucken           <──┘ Nächste Berechnung "
                       : "ESC = Hauptmenü  <D> = Drucken  <V> = Direktvers.   <──┘ Nächste Berechnung ");
  return EditWageFields(s, kPeriod);
}

Target ContinueAtWageField(WageScreens& s) { return EditWageFields(s, kGrossWage); }

}  // namespace zebri
