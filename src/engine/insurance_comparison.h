// The direct insurance comparison: the wage case again with its wages reduced by a contribution
// to a direct insurance, the flat-rate taxes on the contribution, and the sums that compare pay
// with and without it. Amounts in DM for the period of the wage case.
#pragma once

#include "engine/arithmetic.h"
#include "engine/wage_case.h"

namespace zebri {

// What the comparison keeps of the case as calculated without a contribution.
struct ComparisonBaseline {
  double grossWage = 0;
  double taxableWage = 0;
  double insurableWage = 0;
  double wageTax = 0;
  double churchTax = 0;
  double netWage = 0;
  double payoutAdjustment = 0;
};

ComparisonBaseline BaselineOf(const WageCase& wageCase, const WageResult& result);

struct Contribution {
  double amount = 0;
  double insurable = 0;  // 0: free of social insurance (the insurable wage is reduced too), 1: liable
};

struct InsuranceComparison {
  WageCase reducedCase;  // the wage case with the contribution taken off its wages
  WageResult result;     // the run of reducedCase, its net wage formed
  double payout = 0;     // of reducedCase
  // Flat-rate wage tax of 15 % on the contribution, the church tax on it cut to pfennigs, and both.
  double flatWageTax = 0;
  double flatChurchTax = 0;
  double flatTaxTotal = 0;
  // Sums and differences in the extended format, in the written order; each is rounded only where
  // it is shown.
  Extended taxWithout = 0;
  Extended taxWith = 0;
  Extended taxAdvantage = 0;
  Extended payoutWithout = 0;
  Extended payoutWith = 0;
  Extended payoutDifference = 0;  // the payout without less the payout with
  Extended effectiveCost = 0;
};

// The comparison for a gross-to-net case: the baseline's wages reduced by the contribution, the
// rest of the case from `wageCase`; the run with the contribution starts from `previous` (the
// result last computed). `flatChurchTaxRate` is the master data's percent of the flat wage tax.
InsuranceComparison CompareWithContribution(const WageCase& wageCase, const WageResult& previous,
                                            const ComparisonBaseline& baseline,
                                            const Contribution& contribution, double flatChurchTaxRate,
                                            const EngineRates& rates);

}  // namespace zebri
