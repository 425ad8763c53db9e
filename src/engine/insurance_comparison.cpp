/*
 * Recomputes a wage case with a contribution taken off its wages and sets taxes and payout against
 * a stored baseline. BaselineOf needs a result whose net wage is already formed, which RunQuiet
 * leaves to its caller. CompareWithContribution then runs one trial on its own copies, so its
 * inputs stay unchanged.
 */
#include "engine/insurance_comparison.h"

#include "engine/constants.h"
#include "engine/engine.h"

namespace zebri {

namespace {

constexpr double kFlatWageTaxRate = 0.15;

}  // namespace

ComparisonBaseline BaselineOf(const WageCase& wageCase, const WageResult& result) {
  return {wageCase.grossWage, wageCase.taxableWage, wageCase.insurableWage,   result.wageTax,
          result.churchTax,   result.netWage,       wageCase.payoutAdjustment};
}

InsuranceComparison CompareWithContribution(const WageCase& wageCase, const WageResult& previous,
                                            const ComparisonBaseline& baseline,
                                            const Contribution& contribution, double flatChurchTaxRate,
                                            const EngineRates& rates) {
  InsuranceComparison k;
  const double amount = contribution.amount;
  WageCase& c = k.reducedCase;
  c = wageCase;
  c.grossWage = Store(Ext(baseline.grossWage) - amount);
  c.taxableWage = Store(Ext(baseline.taxableWage) - amount);
  c.insurableWage = baseline.insurableWage;
  if (contribution.insurable == 0) c.insurableWage = Store(Ext(baseline.insurableWage) - amount);
  WageResult& r = k.result;
  // Seeds the run, as the yearly wage of some day or week cases comes from the trial before.
  r = previous;
  RunTrial(c, r, rates);
  k.payout = computePayout(c, r);

  k.flatWageTax = Store(Ext(kFlatWageTaxRate) * amount);
  if (wageCase.churchTaxLiable == 1) {
    k.flatChurchTax = Store((Ext(flatChurchTaxRate) * k.flatWageTax) * Ext(constants::kPercentFactor));
    // Cuts instead of rounding: 7 percent of 33.33 is 2.3331, kept as 2.33.
    k.flatChurchTax = Store(Int(100 * Ext(k.flatChurchTax)) / 100);
  }
  k.flatTaxTotal = Store(Ext(k.flatChurchTax) + k.flatWageTax);

  k.taxWithout = Ext(baseline.churchTax) + baseline.wageTax;
  k.taxWith = Ext(r.churchTax) + r.wageTax;
  // Subtracted term by term; taxWithout - taxWith could differ in the last bits.
  k.taxAdvantage = ((Ext(baseline.churchTax) + baseline.wageTax) - r.wageTax) - r.churchTax;
  k.payoutWithout = Ext(baseline.payoutAdjustment) + baseline.netWage;
  k.payoutWith = Ext(c.payoutAdjustment) + r.netWage;
  k.payoutDifference = k.payoutWithout - k.payoutWith;
  // A payout lower by 130 plus flat taxes of 32.10 costs 162.10.
  k.effectiveCost = k.payoutDifference + k.flatTaxTotal;
  return k;
}

}  // namespace zebri
