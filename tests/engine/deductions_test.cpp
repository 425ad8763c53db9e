/*
 * Runs wage cases through the wage tax, the deductions and the net wage, and compares the outcome
 * with fixed amounts in DM. Each case passes through one helper that fills a single WageResult
 * step by step, so a wrong wage tax also shows in the church tax and the net. Tables of rows vary
 * period, tax class, children, fund and rates; the remaining tests pin down limits such as a fund
 * number outside the table.
 */
#include "engine/deductions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/wage_tax.h"
#include "fixtures.h"

namespace zebri {
namespace {

using test::ExampleRates;
using test::MonthCase;
using test::Period;
using test::Pf;

// Wage tax, then the deductions, then the net wage of the gross wage.
WageResult Calculate(const WageCase& c, const EngineRates& rates = ExampleRates()) {
  WageResult r;
  computeWageTax(c, r);
  // Needs the wage tax already in r, since the church tax is taken from it: 9 % of 441.50 is
  // 39.735, expected as 39.73.
  computeDeductions(c, r, rates);
  // Has to be stored here, because computePayout starts from r.netWage.
  r.netWage = computeNetWage(c.grossWage, r);
  return r;
}

// Changes and returns a copy, so calls can be nested to set several fields in one table row.
WageCase With(WageCase c, double WageCase::*field, double value) {
  c.*field = value;
  return c;
}

// The gross wage in input covers the whole period (5 days at 100 are entered as 500), and net must
// equal it less the six amounts.
struct DeductionRow {
  const char* name;
  WageCase input;
  double wageTax, churchTax, health, pension, unemployment, chamber, net;
};

// In the 8000 row health stops at 5400 (361.80) and pension and unemployment at 7200 (637.20 and
// 226.80), while the chamber levy still counts the full 8000 (12.00). Children lower the church
// tax only: in class III, 288.83 - 50 = 238.83, and 9 % of that gives 21.49.
const DeductionRow kDeductionTable[] = {
    {"3000", MonthCase(1, 3000),  //
     441.50, 39.73, 201.00, 265.50, 94.50, 4.50, 1953.27},
    {"3000 fund 2", With(MonthCase(1, 3000), &WageCase::healthFund, 2),  //
     441.50, 39.73, 180.00, 265.50, 94.50, 4.50, 1974.27},
    {"3000 no fund", With(MonthCase(1, 3000), &WageCase::healthFund, 0),  //
     441.50, 39.73, 0.00, 265.50, 94.50, 4.50, 2154.27},
    {"3000 not church-liable", With(MonthCase(1, 3000), &WageCase::churchTaxLiable, 0),  //
     441.50, 0.00, 201.00, 265.50, 94.50, 4.50, 1993.00},
    {"3000 class IV 1 child", MonthCase(4, 3000, 1),  //
     398.33, 34.72, 201.00, 265.50, 94.50, 4.50, 2001.45},
    {"4000 class III 2 children", MonthCase(3, 4000, 2),  //
     288.83, 21.49, 268.00, 354.00, 126.00, 6.00, 2935.68},
    {"8000 above both ceilings", MonthCase(1, 8000),  //
     2184.00, 196.56, 361.80, 637.20, 226.80, 12.00, 4381.64},
    {"day 5 x 100", Period(MonthCase(1, 500), kPeriodDay, 5),  //
     73.55, 6.61, 33.50, 44.25, 15.75, 0.75, 325.59},
    {"year 36000", Period(MonthCase(1, 36000), kPeriodYear, 0),  //
     5298.00, 476.82, 2412.00, 3186.00, 1134.00, 0.00, 23493.18},
    // 8.85 % of 50 is 4.425; stored it lies below, so the rounded share is 4.42 (4.43 when the
    // sum is formed in 8-byte arithmetic). Likewise 3.15 % of 90.
    {"50, pension share below the half pfennig", MonthCase(1, 50),  //
     0, 0, 3.35, 4.42, 1.57, 0.07, 40.59},
    {"90, unemployment share below the half pfennig", MonthCase(1, 90),  //
     0, 0, 6.03, 7.96, 2.83, 0.13, 73.05},
    {"no pension or unemployment insurance",
     With(With(MonthCase(1, 3000), &WageCase::pensionInsured, 0), &WageCase::unemploymentInsured,
          0),  //
     441.50, 39.73, 201.00, 0.00, 0.00, 4.50, 2313.27},
};

TEST(ComputeDeductions, KnownAmounts) {
  for (const DeductionRow& row : kDeductionTable) {
    SCOPED_TRACE(row.name);
    const WageResult r = Calculate(row.input);
    EXPECT_EQ(Pf(r.wageTax), Pf(row.wageTax));
    EXPECT_EQ(Pf(r.churchTax), Pf(row.churchTax));
    EXPECT_EQ(Pf(r.healthContribution), Pf(row.health));
    EXPECT_EQ(Pf(r.pensionContribution), Pf(row.pension));
    EXPECT_EQ(Pf(r.unemploymentContribution), Pf(row.unemployment));
    EXPECT_EQ(Pf(r.chamberLevy), Pf(row.chamber));
    EXPECT_EQ(Pf(r.netWage), Pf(row.net));
  }
}

struct CeilingRow {
  double period, count, pensionCeiling, healthCeiling;
};

// Days and weeks multiply the ceiling by the count (5 x 240 = 1200, 2 x 1680 = 3360); month and
// year ignore it, so a count of 3 leaves 7200 and 86400. Period 0 gives zero ceilings and zero
// bases.
TEST(ComputeDeductions, CeilingsPerPeriod) {
  const CeilingRow rows[] = {{kPeriodMonth, 3, 7200, 5400},
                             {kPeriodDay, 5, 1200, 900},
                             {kPeriodWeek, 2, 3360, 2520},
                             {kPeriodYear, 3, 86400, 64800},
                             {0, 1, 0, 0}};
  for (const CeilingRow& row : rows) {
    SCOPED_TRACE(row.period);
    // 100000 lies above the largest ceiling, 86400, so every base must come out cut to its
    // ceiling.
    const WageResult r = Calculate(Period(MonthCase(1, 100000), row.period, row.count));
    EXPECT_EQ(r.pensionCeiling, row.pensionCeiling);
    EXPECT_EQ(r.healthCeiling, row.healthCeiling);
    EXPECT_EQ(r.pensionBase, row.pensionCeiling);
    EXPECT_EQ(r.unemploymentBase, row.pensionCeiling);
    EXPECT_EQ(r.healthBase, row.healthCeiling);
  }
}

// The reduction is the amount taken off the wage tax before church tax, for the whole period.
struct ChildReductionRow {
  const char* name;
  WageCase input;
  double reduction;
};

// A month takes off 25 per child, class IV half of that; two weeks with 1.5 children give 5.83 x
// 1.5 x 2 = 17.49.
TEST(ComputeDeductions, ChurchChildReduction) {
  // clang-format off
  const ChildReductionRow rows[] = {
      {"month 2 children", MonthCase(1, 3000, 2), 50},
      {"month class IV 1 child", MonthCase(4, 3000, 1), 12.50},
      // 0.83 x 1 x 5 stored lies just below 4.15 and is cut.
      {"day 5, 1 child", Period(MonthCase(1, 500, 1), kPeriodDay, 5), 4.14},
      {"week 2, 1.5 children", Period(MonthCase(1, 1400, 1.5), kPeriodWeek, 2), 17.49},
      {"year 1 child", Period(MonthCase(1, 36000, 1), kPeriodYear, 1), 300},
      {"class V", MonthCase(5, 3000, 2), 0},
      {"class VI", MonthCase(6, 3000, 2), 0},
      {"not liable", With(MonthCase(1, 3000, 2), &WageCase::churchTaxLiable, 0), 0},
  };
  // clang-format on
  for (const ChildReductionRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Pf(Calculate(row.input).churchChildReduction), Pf(row.reduction));
  }
}

TEST(ComputeDeductions, ChildReductionAboveTheWageTaxGivesNoChurchTax) {
  const WageResult r = Calculate(MonthCase(1, 1200, 6));
  // Keeps the premise: six children take off 150, and only while that exceeds the wage tax does
  // the next line test that church tax stops at zero instead of going negative.
  EXPECT_GT(r.churchChildReduction, r.wageTax);
  EXPECT_EQ(r.churchTax, 0);
}

struct LevyRow {
  const char* name;
  double minGross, maximum, period;
  double levy;
};

// The levy on 3000 is 4.50, and a wage equal to the threshold already pays it. In the day row the
// count of 10 means 300 a day, yet the threshold of 3000 is met, as it is compared with the whole
// gross wage.
TEST(ComputeDeductions, ChamberLevyThresholdMaximumAndYear) {
  // clang-format off
  const LevyRow rows[] = {
      {"threshold above the wage", 3000.01, 30, kPeriodMonth, 0},
      {"threshold equal to the wage", 3000, 30, kPeriodMonth, 4.50},
      {"capped", 0, 3, kPeriodMonth, 3.00},
      {"threshold on the whole period", 3000, 30, kPeriodDay, 4.50},
      {"year has none", 0, 30, kPeriodYear, 0},
  };
  // clang-format on
  for (const LevyRow& row : rows) {
    SCOPED_TRACE(row.name);
    EngineRates rates = ExampleRates();
    rates.chamberLevyMinGross = row.minGross;
    rates.chamberLevyMax = row.maximum;
    const WageResult r = Calculate(Period(MonthCase(1, 3000), row.period, 10), rates);
    EXPECT_EQ(Pf(r.chamberLevy), Pf(row.levy));
  }
}

// A fund number the master data do not have charges no health contribution (and reads no
// memory beyond the five funds).
TEST(ComputeDeductions, FundOutsideTheTableChargesNothing) {
  for (double fund : {6.0, -1.0, 100.0}) {
    SCOPED_TRACE(fund);
    EXPECT_EQ(Calculate(With(MonthCase(1, 3000), &WageCase::healthFund, fund)).healthContribution, 0);
  }
}

// A fund number with a fraction takes the nearest fund, halves to the even one; 0.5 and 5.5
// are outside the table.
TEST(ComputeDeductions, FundNumberIsRoundedHalvesToEven) {
  EngineRates rates = ExampleRates();
  // Five different rates let the amount tell which fund was taken: 2.5 goes to fund 2 (180), 3.5
  // to fund 4 (240).
  rates.fundRates = {10, 12, 14, 16, 18};
  const struct {
    double fund;
    double health;  // of 3000 DM: 150 DM for each 10 %
  } rows[] = {{0.5, 0},   {0.51, 150}, {1.49, 150}, {1.5, 180}, {2.5, 180}, {3.5, 240},
              {4.5, 240}, {5.49, 270}, {5.5, 0},    {-0.5, 0},  {1e300, 0}, {NAN, 0}};
  // 1e300 and NAN must be turned away before any conversion to an index, which C++ leaves
  // undefined for them.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.fund);
    const WageResult r = Calculate(With(MonthCase(1, 3000), &WageCase::healthFund, row.fund), rates);
    EXPECT_EQ(Pf(r.healthContribution), Pf(row.health));
  }
}

TEST(ComputeNetWage, SubtractsEveryDeductionAndThePayoutAddsTheAdjustment) {
  WageCase c = MonthCase(1, 3000);
  c.payoutAdjustment = -500;
  WageResult r = Calculate(c);
  // Uses the deductions held in r, 1046.73 in total, without working them out anew for 2800.
  EXPECT_EQ(Pf(computeNetWage(2800, r)), Pf(1753.27));
  // Starts from the stored net wage, 1953.27 - 500, not from the 1753.27 just returned.
  EXPECT_EQ(Pf(computePayout(c, r)), Pf(1453.27));
}

}  // namespace
}  // namespace zebri
