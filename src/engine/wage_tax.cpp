// The wage tax steps, in their fixed order. Each named value is stored as a double before the
// next step reads it, and every expression is evaluated in the order it stands here: the last
// pfennig depends on both.
#include "engine/wage_tax.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/arithmetic.h"
#include "engine/constants.h"
#include "engine/lanes.h"
#include "engine/tariff.h"

namespace zebri {
namespace {

using namespace constants;

bool IsClass(const WageCase& c, double taxClass) { return c.taxClass == taxClass; }
bool IsClass56(const WageCase& c) { return IsClass(c, 5) || IsClass(c, 6); }

// The allowance comes off per period unit and a pfennig is added per unit (not for the year).
// A wage that cannot be annualised keeps the previous value.
ZEBRI_LANE_STEP double AnnualTaxWage(const WageCase& c, double previous) {
  if (c.period == kPeriodMonth) {
    return Store(kMonthsPerYear * ((Ext(kPfennigPerPeriodUnit) + c.taxableWage) - c.periodAllowance));
  } else if (c.period == kPeriodDay || c.period == kPeriodWeek) {
    if (c.periodCount == 0) return previous;  // division by zero: the step is skipped
    const Extended perUnit =
        (Ext(kPfennigPerPeriodUnit) + Ext(c.taxableWage) / c.periodCount) - c.periodAllowance;
    return c.period == kPeriodDay ? Store(kDaysPerYear * perUnit)
                                  : Store(kDaysPerYear * perUnit / kDaysPerWeek);
  } else if (c.period == kPeriodYear) {
    return Store(Ext(c.taxableWage) - c.periodAllowance);
  }
  return previous;
}

// TableStepEnd, kept inline for the wage tax of every cell.
template <bool kNoBranch = false>
inline double StepEnd(double amount, double offset, double width) {
  double n = Store((Ext(amount) - offset) / width);
  n = Store(IntOf<kNoBranch>(kStepIndexPrecision * Ext(n)) / kStepIndexPrecision);
  const double k = Store(IntOf<kNoBranch>(n));
  return n == k ? Store(offset + width * Ext(k)) : Store(offset + width * (Ext(k) + 1));
}

// Vorsorgepauschale of the general table: the advance deduction, the basic maximum and half of
// the rest above it, each capped, in 54-DM steps.
template <bool kNoBranch>
ZEBRI_LANE_STEP double GeneralProvision(bool three, double annualWage) {
  double advance =
      Store((three ? kAdvanceDeductionClass3 : kAdvanceDeduction) - Ext(kAdvanceReductionRate) * annualWage);
  if (advance < 0) advance = 0;
  const double full = Store(Ext(kProvisionRate) * annualWage);
  double rest = Store(Ext(full) - advance);
  if (rest < 0) rest = 0;
  const double advancePart = std::min(advance, full);
  const double basic = three ? kBasicMaximumClass3 : kBasicMaximum;
  const double basicPart = std::min(basic, rest);
  double restAboveBasic = Store(Ext(rest) - basic);
  if (restAboveBasic < 0) restAboveBasic = 0;
  double half = Store(Ext(restAboveBasic) / 2);
  half = Store(IntOf<kNoBranch>(kHalfRestAddend + Ext(half)));
  const double halfPart = std::min(three ? kHalfRestCapClass3 : kHalfRestCap, half);
  const double provision = Store(Ext(basicPart) + advancePart + halfPart);
  return kNoBranch ? Store(kTableStepWidth * IntOf<kNoBranch>(Ext(provision) / kTableStepWidth))
                   : MultipleBelow(provision, kTableStepWidth);
}

// Reduced Vorsorgepauschale of the special table.
template <bool kNoBranch>
ZEBRI_LANE_STEP double ReducedProvision(bool three, double annualWage) {
  const double share = Store(Ext(kReducedProvisionRate) * annualWage);
  const double cap = three ? kReducedProvisionCapClass3 : kReducedProvisionCap;
  const double capped = std::min(cap, share);
  const double provision = Store(Ext(capped) + capped);
  return kNoBranch ? Store(kTableStepWidth * IntOf<kNoBranch>(Ext(provision) / kTableStepWidth))
                   : MultipleBelow(provision, kTableStepWidth);
}

template <bool kNoBranch = false>
double Provision(const WageCase& c, bool three, double annualWage) {
  return c.tableKind == kTableSpecial ? ReducedProvision<kNoBranch>(three, annualWage)
                                      : GeneralProvision<kNoBranch>(three, annualWage);
}

// What the class and the child allowances alone decide: the lump sums but the provision
// allowance, and the allowances.
void ClassLumpSums(const WageCase& c, WageResult& r) {
  r.employeeAllowance = IsClass(c, 6) ? 0 : kEmployeeAllowance;
  r.specialExpenseAllowance = IsClass56(c)    ? 0
                              : IsClass(c, 3) ? kSpecialExpenseAllowanceClass3
                                              : kSpecialExpenseAllowance;
}

void ClassAllowances(const WageCase& c, WageResult& r) {
  r.householdAllowance = IsClass(c, 2) ? kHouseholdAllowance : 0;
  r.childAllowanceTotal = IsClass56(c)    ? 0
                          : IsClass(c, 4) ? Store(Ext(kChildAllowanceClass4) * c.childAllowances)
                                          : Store(Ext(kChildAllowance) * c.childAllowances);
  r.classSixDeduction = IsClass(c, 6) ? kClassSixDeduction : 0;
}

double ProvisionOfClass(const WageCase& c, const TableRowShare& row) {
  return IsClass56(c) ? 0 : IsClass(c, 3) ? row.provisionAllowanceClass3 : row.provisionAllowance;
}

void LumpSums(const WageCase& c, const TableRowShare& row, WageResult& r) {
  ClassLumpSums(c, r);
  r.provisionAllowance = ProvisionOfClass(c, row);
}

// The yearly wage less the lump sums and allowances, not below zero.
inline void TaxableIncomeOfAllowances(WageResult& r) {
  r.taxableIncome =
      Store(Ext(r.annualTaxWage) - r.employeeAllowance - r.specialExpenseAllowance - r.provisionAllowance -
            r.householdAllowance - r.childAllowanceTotal - r.classSixDeduction);
  if (r.taxableIncome < 0) r.taxableIncome = 0;
}

ZEBRI_LANE_STEP void TaxableIncome(const WageCase& c, WageResult& r) {
  ClassAllowances(c, r);
  TaxableIncomeOfAllowances(r);
}

// TaxableIncome of a result whose allowances are those of its case already.
ZEBRI_LANE_STEP void PreparedTaxableIncome(WageResult& r) { TaxableIncomeOfAllowances(r); }

// Classes V and VI: twice the Grundtabelle tax of 1.25 base less that of 0.75 base, 53 % above
// the limit, at least 19 % of the base. What the base up to the limit decides:
struct Class56Part {
  double diff;     // the difference of the two tariff taxes
  double minimum;  // 19 % of the base, cut to whole DM
};

template <bool kNoBranch>
Class56Part Class56PartOf(double taxClass, double base) {
  const double upperIncome = Store(Ext(kClass56UpperFactor) * base);
  const double lowerIncome = Store(Ext(kClass56LowerFactor) * base);
  const TariffCase incomes[2] = {{upperIncome, taxClass, 0}, {lowerIncome, taxClass, 0}};
  TariffResult taxes[2];
  if constexpr (kNoBranch) IncomeTaxTariffsOfCases(incomes, taxes);
  else IncomeTaxTariffs(incomes, taxes);
  const double t1 = taxes[0].annualTax;
  const double t2 = taxes[1].annualTax;
  double minimum = Store(Ext(kClass56MinimumRate) * base);
  minimum = Store(IntOf<kNoBranch>(minimum));
  return {Store(Ext(t1) - t2), minimum};
}

// Class56PartOf of the bases 54 k up to the limit, made once: a table run asks for millions of
// them, and there are 1113. The tariff takes classes V and VI alike, so class V's stand for both.
constexpr int kClass56Steps = static_cast<int>(kClass56Limit / kTableStepWidth);

Class56Part Class56PartOfStep(double taxClass, double base) {
  static const std::array<Class56Part, kClass56Steps + 1> parts = [] {
    std::array<Class56Part, kClass56Steps + 1> p{};
    for (int k = 0; k <= kClass56Steps; ++k)
      p[static_cast<std::size_t>(k)] = Class56PartOf<false>(5, Store(kTableStepWidth * Ext(k)));
    return p;
  }();
  if (base >= 0 && base <= kClass56Limit) {
    const int k = static_cast<int>(base) / static_cast<int>(kTableStepWidth);
    if (Store(kTableStepWidth * Ext(k)) == base) return parts[static_cast<std::size_t>(k)];
  }
  return Class56PartOf<false>(taxClass, base);
}

template <bool kNoBranch = false>
ZEBRI_LANE_STEP void Class56Tax(const WageCase& c, WageResult& r) {
  double base = kNoBranch ? Store(kTableStepWidth * IntOf<kNoBranch>(Ext(r.taxableIncome) / kTableStepWidth))
                          : MultipleBelow(r.taxableIncome, kTableStepWidth);
  double topPart = 0;
  if (base > kClass56Limit) {
    const double excess = Store(Ext(base) - kClass56Limit);
    base = kClass56Limit;
    topPart = Store(Ext(kClass56TopRate) * excess);
    topPart = Store(IntOf<kNoBranch>(topPart));
  }
  const Class56Part part =
      kNoBranch ? Class56PartOf<kNoBranch>(c.taxClass, base) : Class56PartOfStep(c.taxClass, base);
  r.annualTax = Store(Ext(topPart) + part.diff);
  if (part.minimum > part.diff) r.annualTax = part.minimum;
}

// The month tax: the twelfth of a yearly tax cut to pfennigs, INT(100 * twelfth) / 100, the
// twelfth stored as a double. For a whole yearly tax a below 2^40 the pfennigs are the floor of
// 25 a / 3, worked out in whole numbers: when 3 divides a the twelfth is exact, and otherwise
// 25 a / 3 lies a third away from a whole number, far beyond the twelfth's rounding (below 2^-52
// of it), so both floors agree. Their hundredth is then a double's division: a whole p below
// 2^53 over 100 is exact where 25 divides p, and otherwise lies at least 2^-53 / 100 of itself
// from every point halfway between two doubles, beyond the extended quotient's rounding (2^-64
// of it), so rounding that to a double gives the double's quotient. Anything else takes the
// formula.
inline double MonthTax(double annualTax) {
  if (std::fabs(annualTax) < 0x1p40) {
    const auto whole = static_cast<std::int64_t>(annualTax);
    if (static_cast<double>(whole) == annualTax) {
      const std::int64_t n = 25 * whole;
      const std::int64_t floorThird = n / 3 - (n % 3 < 0 ? 1 : 0);
      return static_cast<double>(floorThird) / 100;
    }
  }
  const double twelfth = Store(Ext(annualTax) / kMonthsPerYear);
  return Store(IntNoBranch(100 * Ext(twelfth)) / 100);
}

// Wage tax of the period, the daily and weekly tax cut to pfennigs before it is multiplied.
ZEBRI_LANE_STEP void PeriodWageTax(const WageCase& c, WageResult& r) {
  if (c.period == kPeriodMonth) {
    r.wageTax = MonthTax(r.annualTax);
  } else if (c.period == kPeriodDay || c.period == kPeriodWeek) {
    r.wageTax = c.period == kPeriodDay ? Store(Ext(kDailyFactor) * r.annualTax)
                                       : Store((kDaysPerWeek * Ext(r.annualTax)) * kDailyFactor);
    r.wageTax = Store(Ext(c.periodCount) * (IntNoBranch(100 * Ext(r.wageTax)) / 100));
  } else if (c.period == kPeriodYear) {
    r.wageTax = r.annualTax;
  } else {
    r.wageTax = 0;
  }
}

template <bool kNoBranch = false>
double SharedAnnualTaxWage(const WageCase& wageCase, double previousAnnualTaxWage) {
  return StepEnd<kNoBranch>(AnnualTaxWage(wageCase, previousAnnualTaxWage), kTableStepStart, kTableStepWidth);
}

// The wage tax of N cells, lane i the case c[i] in the row rowOf(i) into r[i]: each step for
// every lane before the next step.
// With kPrepared, r[i] holds the class lump sums and allowances of c[i] already
// (prepareWageTaxOfCells).
template <std::size_t N, bool kPrepared = false, class RowOf>
void CellsInLanes(const WageCase* c, RowOf&& rowOf, WageResult* r) {
  EachLane<N>([&](std::size_t i) {
    r[i].annualTaxWage = rowOf(i).annualTaxWage;
    if (kPrepared) r[i].provisionAllowance = ProvisionOfClass(c[i], rowOf(i));
    else LumpSums(c[i], rowOf(i), r[i]);
  });
  TariffCase incomes[N];
  TariffResult taxes[N];
  EachLane<N>([&](std::size_t i) {
    if (kPrepared) PreparedTaxableIncome(r[i]);
    else TaxableIncome(c[i], r[i]);
    incomes[i] = {r[i].taxableIncome, c[i].taxClass, r[i].tariffRoundedIncome};
  });
  IncomeTaxTariffsOfCells(incomes, taxes);  // Class56Tax gives the yearly tax of classes V and VI
  EachLane<N>([&](std::size_t i) {
    r[i].annualTax = taxes[i].annualTax;
    r[i].tariffRoundedIncome = taxes[i].tariffRoundedIncome;
  });
  EachLane<N>([&](std::size_t i) {
    if (IsClass56(c[i])) Class56Tax(c[i], r[i]);
  });
  EachLane<N>([&](std::size_t i) { PeriodWageTax(c[i], r[i]); });
}

// Step one of a case's wage tax, lane i the case *c[i] into *r[i]: the yearly wage for tax
// raised to its table step.
template <std::size_t N>
void AnnualTaxWagesInLanes(const WageCase* const* c, WageResult* const* r) {
  EachLane<N>(
      [&](std::size_t i) { r[i]->annualTaxWage = SharedAnnualTaxWage<true>(*c[i], r[i]->annualTaxWage); });
}

// The rest of a case's wage tax from the yearly wage in annualTaxWage. A case on its own needs
// the provision allowance of its class only.
template <std::size_t N>
void TaxesOfAnnualWagesInLanes(const WageCase* const* c, WageResult* const* r) {
  TableRowShare row[N];
  EachLane<N>([&](std::size_t i) {
    if (IsClass(*c[i], 3))
      row[i].provisionAllowanceClass3 = Provision<true>(*c[i], true, r[i]->annualTaxWage);
    else if (!IsClass56(*c[i]))
      row[i].provisionAllowance = Provision<true>(*c[i], false, r[i]->annualTaxWage);
  });
  EachLane<N>([&](std::size_t i) { LumpSums(*c[i], row[i], *r[i]); });
  TariffCase incomes[N];
  TariffResult taxes[N];
  EachLane<N>([&](std::size_t i) {
    TaxableIncome(*c[i], *r[i]);
    incomes[i] = {r[i]->taxableIncome, c[i]->taxClass, r[i]->tariffRoundedIncome};
  });
  IncomeTaxTariffsOfCases(incomes, taxes);
  EachLane<N>([&](std::size_t i) {
    r[i]->annualTax = taxes[i].annualTax;
    r[i]->tariffRoundedIncome = taxes[i].tariffRoundedIncome;
  });
  EachLane<N>([&](std::size_t i) {
    if (IsClass56(*c[i])) Class56Tax<true>(*c[i], *r[i]);
  });
  EachLane<N>([&](std::size_t i) { PeriodWageTax(*c[i], *r[i]); });
}

}  // namespace

double TableStepEnd(double amount, double offset, double width) { return StepEnd(amount, offset, width); }

double MonthWageTax(double annualTax) { return MonthTax(annualTax); }

TableRowShare computeTableRowShare(const WageCase& wageCase, double previousAnnualTaxWage) {
  TableRowShare row;
  row.annualTaxWage = SharedAnnualTaxWage(wageCase, previousAnnualTaxWage);
  row.provisionAllowance = Provision(wageCase, false, row.annualTaxWage);
  row.provisionAllowanceClass3 = Provision(wageCase, true, row.annualTaxWage);
  return row;
}

void computeWageTaxOfCell(const WageCase& wageCase, const TableRowShare& row, WageResult& result) {
  CellsInLanes<1>(
      &wageCase, [&](std::size_t) -> const TableRowShare& { return row; }, &result);
}

void computeWageTaxOfCells(std::span<const WageCase> cases, const TableRowShare& row,
                           std::span<WageResult> results) {
  InLaneGroups(std::min(cases.size(), results.size()), [&]<std::size_t N>(std::size_t first) {
    CellsInLanes<N>(
        &cases[first], [&](std::size_t) -> const TableRowShare& { return row; }, &results[first]);
  });
}

void prepareWageTaxOfCells(std::span<const WageCase> cases, std::span<WageResult> results) {
  for (std::size_t i = 0; i < std::min(cases.size(), results.size()); ++i) {
    ClassLumpSums(cases[i], results[i]);
    ClassAllowances(cases[i], results[i]);
  }
}

void computeWageTaxOfPreparedCells(std::span<const WageCase> cases, const TableRowShare& row,
                                   std::span<WageResult> results) {
  InLaneGroups(std::min(cases.size(), results.size()), [&]<std::size_t N>(std::size_t first) {
    CellsInLanes<N, true>(
        &cases[first], [&](std::size_t) -> const TableRowShare& { return row; }, &results[first]);
  });
}

void computeWageTax(const WageCase& wageCase, WageResult& result) {
  const WageCase* c = &wageCase;
  WageResult* r = &result;
  AnnualTaxWagesInLanes<1>(&c, &r);
  TaxesOfAnnualWagesInLanes<1>(&c, &r);
}

void computeWageTaxOfCases(std::span<const WageCase> cases, std::span<WageResult> results) {
  InLaneGroups(std::min(cases.size(), results.size()), [&]<std::size_t N>(std::size_t first) {
    const LanePointers<N, WageCase, WageResult> p(cases, results, first);
    AnnualTaxWagesInLanes<N>(p.c, p.r);
    TaxesOfAnnualWagesInLanes<N>(p.c, p.r);
  });
}

void computeAnnualTaxWages(std::span<const WageCase* const> cases, std::span<WageResult* const> results) {
  InLaneGroups(std::min(cases.size(), results.size()), [&]<std::size_t N>(std::size_t first) {
    AnnualTaxWagesInLanes<N>(&cases[first], &results[first]);
  });
}

void computeWageTaxOfAnnualWages(std::span<const WageCase* const> cases,
                                 std::span<WageResult* const> results) {
  InLaneGroups(std::min(cases.size(), results.size()), [&]<std::size_t N>(std::size_t first) {
    TaxesOfAnnualWagesInLanes<N>(&cases[first], &results[first]);
  });
}

}  // namespace zebri
