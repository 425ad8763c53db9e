// The wage case, its computed result and the rates the engine reads from the master data.
#pragma once

#include <array>
#include <iosfwd>
#include <string>

namespace zebri {

// Values of WageCase.period.
inline constexpr double kPeriodMonth = 1;
inline constexpr double kPeriodDay = 2;
inline constexpr double kPeriodWeek = 3;
inline constexpr double kPeriodYear = 4;

// Values of WageCase.tableKind (anything other than special counts as general).
inline constexpr double kTableGeneral = 1;
inline constexpr double kTableSpecial = 2;

// One payroll calculation's input. Whole-number fields are doubles, as everywhere in the program.
struct WageCase {
  double period = kPeriodMonth;
  double periodCount = 0;  // days or weeks covered by the wages (day and week periods)
  double tableKind = kTableGeneral;
  double healthFund = 1;  // 0 none, 1..5 the fund of the master data
  double pensionInsured = 1;
  double unemploymentInsured = 1;
  double churchTaxLiable = 1;
  double taxClass = 0;         // 0 no wage tax, 1..6
  double childAllowances = 0;  // 0 to 12 in halves
  double periodAllowance = 0;  // tax-card allowance per period unit
  double grossWage = 0;        // the wanted net wage around a net-to-gross search
  double taxableWage = 0;
  double insurableWage = 0;
  double payoutAdjustment = 0;
  bool grossFromNet = false;  // search the gross wage for a wanted net wage

  friend bool operator==(const WageCase&, const WageCase&) = default;
};

// Everything computed from a wage case. Fields keep their values until a step writes them again.
struct WageResult {
  // Wage tax (yearly values unless said).
  double annualTaxWage = 0;
  double employeeAllowance = 0;
  double specialExpenseAllowance = 0;
  double provisionAllowance = 0;
  double householdAllowance = 0;
  double childAllowanceTotal = 0;
  double classSixDeduction = 0;
  double taxableIncome = 0;
  double annualTax = 0;
  double tariffRoundedIncome = 0;
  double wageTax = 0;  // of the whole period entered
  // Church tax, insurance and levy, per period entered.
  double churchChildReduction = 0;
  double churchTax = 0;
  double pensionCeiling = 0;
  double healthCeiling = 0;
  double healthBase = 0;
  double pensionBase = 0;
  double unemploymentBase = 0;
  double healthContribution = 0;
  double pensionContribution = 0;
  double unemploymentContribution = 0;
  double chamberBase = 0;
  double chamberLevy = 0;
  double netWage = 0;

  friend bool operator==(const WageResult&, const WageResult&) = default;
};

// What the engine reads from the master data, filled by the master data layer.
struct EngineRates {
  std::array<double, 5> fundRates{};  // health insurance rate of funds 1..5, percent
  double churchTaxRate = 0;           // percent of the wage tax
  double chamberLevyRate = 0;         // percent of the insurable wage
  double chamberLevyMinGross = 0;     // a lower insurable wage pays no levy
  double chamberLevyMax = 0;          // highest levy of the period entered

  friend bool operator==(const EngineRates&, const EngineRates&) = default;
};

std::ostream& operator<<(std::ostream& os, const WageCase& c);
std::ostream& operator<<(std::ostream& os, const WageResult& r);
std::ostream& operator<<(std::ostream& os, const EngineRates& r);

}  // namespace zebri
