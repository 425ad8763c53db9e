// Church tax, insurance contributions and chamber levy of the period entered, in their fixed
// order. A value that is rounded or cut to pfennigs is stored unrounded first.
#include "engine/deductions.h"

#include <algorithm>
#include <cstddef>

#include "engine/arithmetic.h"
#include "engine/constants.h"
#include "engine/lanes.h"

namespace zebri {
namespace {

using namespace constants;

// The pfennigs of an amount are as good as random: the cuts go without a branch (engine/lanes.h).
double CutToPfennigs(double v) { return Store(IntNoBranch(100 * Ext(v)) / 100); }
double RoundToPfennigs(double v) {
  return Store(IntNoBranch(100 * (kContributionRoundingAddend + Ext(v))) / 100);
}

// Reads r.wageTax, so the period's wage tax must already be in the result. A period outside the
// four known ones gets no child reduction.
ZEBRI_LANE_STEP void ChurchTax(const WageCase& c, WageResult& r, const EngineRates& rates) {
  r.churchChildReduction = 0;
  if (c.churchTaxLiable == 0) {
    r.churchTax = 0;
    return;
  }
  if (c.taxClass != 5 && c.taxClass != 6) {
    double reduction = 0;
    if (c.period == kPeriodMonth) {
      reduction = Store(Ext(kChurchChildReductionMonth) * c.childAllowances);
    } else if (c.period == kPeriodDay) {
      reduction = Store(Ext(kChurchChildReductionDay) * c.childAllowances * c.periodCount);
    } else if (c.period == kPeriodWeek) {
      reduction = Store(Ext(kChurchChildReductionWeek) * c.childAllowances * c.periodCount);
    } else if (c.period == kPeriodYear) {
      reduction = Store(Ext(kChurchChildReductionYear) * c.childAllowances);
    }
    // Halved before the cut to pfennigs: one child allowance in a month gives 25 / 2 = 12.50 in
    // class IV.
    if (c.taxClass == 4) reduction = Store(Ext(reduction) / 2);
    r.churchChildReduction = CutToPfennigs(reduction);
  }
  // The reduction comes off the wage tax, not off the church tax. Wage tax 500, reduction 25 and a
  // rate of 9 give 9 * 475 * 0.0100000001 = 42.7500004, cut to 42.75. The factor lies slightly
  // above 1/100, which lifts such a product over the whole pfennig before the cut.
  const double tax =
      Store(Ext(rates.churchTaxRate) * (Ext(r.wageTax) - r.churchChildReduction) * kPercentFactor);
  r.churchTax = CutToPfennigs(tax);
  // A reduction larger than the wage tax makes the product negative. The tax then becomes 0, while
  // churchChildReduction keeps its full amount.
  if (r.churchTax < 0) r.churchTax = 0;
}

// Must run before Contributions, which reads the bases stored here. Unemployment insurance has no
// ceiling of its own and shares the pension one.
ZEBRI_LANE_STEP void CeilingsAndBases(const WageCase& c, WageResult& r) {
  if (c.period == kPeriodMonth) {
    r.pensionCeiling = kPensionCeilingMonth;
    r.healthCeiling = kHealthCeilingMonth;
  } else if (c.period == kPeriodDay) {
    r.pensionCeiling = Store(Ext(c.periodCount) * kPensionCeilingDay);
    r.healthCeiling = Store(Ext(c.periodCount) * kHealthCeilingDay);
  } else if (c.period == kPeriodWeek) {
    r.pensionCeiling = Store(Ext(c.periodCount) * kPensionCeilingWeek);
    r.healthCeiling = Store(Ext(c.periodCount) * kHealthCeilingWeek);
  } else if (c.period == kPeriodYear) {
    r.pensionCeiling = kPensionCeilingYear;
    r.healthCeiling = kHealthCeilingYear;
  } else {
    r.pensionCeiling = 0;
    r.healthCeiling = 0;
  }
  // The smaller of ceiling and wage: an insurable wage of 6000 in a month gives a health base of
  // 5400 but a pension base of 6000. A negative wage passes through unchanged.
  const auto capped = [&](double ceiling) { return ceiling < c.insurableWage ? ceiling : c.insurableWage; };
  r.healthBase = c.healthFund == 0 ? 0 : capped(r.healthCeiling);
  r.pensionBase = c.pensionInsured == 0 ? 0 : capped(r.pensionCeiling);
  r.unemploymentBase = c.unemploymentInsured == 0 ? 0 : capped(r.pensionCeiling);
}

// The fund's rate, or none for a fund number outside 1..5 (never read past the table). The
// number is rounded to the nearest, halves to even, as nearbyint does, but without the call:
// adding and taking away 2^52 leaves no fraction in a double.
bool FundRate(const WageCase& c, const EngineRates& rates, double& rate) {
  // The bounds themselves are excluded because halves go to even: 0.5 would become 0 and 5.5 would
  // become 6, both outside the table. The negated test also turns away NaN.
  if (!(c.healthFund > 0.5 && c.healthFund < 5.5)) return false;
  const double k = (c.healthFund + 0x1p52) - 0x1p52;
  rate = rates.fundRates[static_cast<std::size_t>(k) - 1];
  return true;
}

// A fund without a rate yields a health contribution of 0, even where healthBase is not 0.
ZEBRI_LANE_STEP void Contributions(const WageCase& c, WageResult& r, const EngineRates& rates) {
  double rate = 0;
  if (c.healthFund == 0 || !FundRate(c, rates, rate)) {
    r.healthContribution = 0;
  } else {
    // A rate of 13.4 on a base of 5400 gives 36180 * 0.0100000001 = 361.8000036, rounded to
    // 361.80.
    const double share = Store((Ext(rate) * r.healthBase) / kHealthShareDivisor * kPercentFactor);
    r.healthContribution = RoundToPfennigs(share);
  }
  // A base of 5000.50 gives 442.54425, rounded to 442.54.
  r.pensionContribution = RoundToPfennigs(Store(Ext(kPensionRate) * r.pensionBase));
  r.unemploymentContribution = RoundToPfennigs(Store(Ext(kUnemploymentRate) * r.unemploymentBase));
}

// The threshold and the maximum apply to the whole period entered; a year has no levy.
ZEBRI_LANE_STEP void ChamberLevy(const WageCase& c, WageResult& r, const EngineRates& rates) {
  if (c.period == kPeriodYear) {
    r.chamberLevy = 0;
    return;
  }
  // A wage equal to the threshold is already liable, and then on its full amount, not only on the
  // part above.
  r.chamberBase = rates.chamberLevyMinGross > c.insurableWage ? 0 : c.insurableWage;
  r.chamberLevy = Store(Ext(rates.chamberLevyRate) * r.chamberBase * kPercentFactor);
  if (rates.chamberLevyMax < r.chamberLevy) r.chamberLevy = rates.chamberLevyMax;
  // The maximum is applied before this cut. Whole pfennigs are turned back by a factor slightly
  // above 1/100, so 1234 pfennigs are stored as 12.340000001234; dividing by 100 instead would
  // change the stored value.
  r.chamberLevy = Store(Ext(kChamberPfennigFactor) * IntNoBranch(100 * Ext(r.chamberLevy)));
}

// The steps of N cases, lane i the case *c[i] into *r[i].
template <std::size_t N>
void ChurchTaxesInLanes(const WageCase* const* c, WageResult* const* r, const EngineRates& rates) {
  EachLane<N>([&](std::size_t i) { ChurchTax(*c[i], *r[i], rates); });
}

template <std::size_t N>
void ContributionsInLanes(const WageCase* const* c, WageResult* const* r, const EngineRates& rates) {
  // Each step finishes for the whole group before the next begins, so every lane's bases are
  // stored when Contributions reads them.
  EachLane<N>([&](std::size_t i) { CeilingsAndBases(*c[i], *r[i]); });
  EachLane<N>([&](std::size_t i) { Contributions(*c[i], *r[i], rates); });
  EachLane<N>([&](std::size_t i) { ChamberLevy(*c[i], *r[i], rates); });
}

// Each step alone, f(case, result) for every lane.
template <class Step>
void StepOfCases(std::span<const WageCase* const> cases, std::span<WageResult* const> results, Step&& step) {
  // The shorter span sets the count, and surplus entries of the longer one stay untouched. The
  // pointers are dereferenced unchecked, so none may be null.
  InLaneGroups(std::min(cases.size(), results.size()), [&]<std::size_t N>(std::size_t first) {
    EachLane<N>([&](std::size_t i) { step(*cases[first + i], *results[first + i]); });
  });
}

}  // namespace

// A single case runs as a group of one lane through the same steps as the batches, so a rule
// changed in a step holds for both. The result must already carry its wage tax.
void computeDeductions(const WageCase& wageCase, WageResult& result, const EngineRates& rates) {
  const WageCase* c = &wageCase;
  WageResult* r = &result;
  ChurchTaxesInLanes<1>(&c, &r, rates);
  ContributionsInLanes<1>(&c, &r, rates);
}

void computeDeductionsOfCases(std::span<const WageCase> cases, std::span<WageResult> results,
                              const EngineRates& rates) {
  // `first` is the index in both spans at which a group of N cases starts.
  InLaneGroups(std::min(cases.size(), results.size()), [&]<std::size_t N>(std::size_t first) {
    const LanePointers<N, WageCase, WageResult> p(cases, results, first);
    ChurchTaxesInLanes<N>(p.c, p.r, rates);
    ContributionsInLanes<N>(p.c, p.r, rates);
  });
}

void computeChurchTaxes(std::span<const WageCase* const> cases, std::span<WageResult* const> results,
                        const EngineRates& rates) {
  InLaneGroups(std::min(cases.size(), results.size()), [&]<std::size_t N>(std::size_t first) {
    // The spans already hold pointers, so a group is passed as the address of its first entry.
    ChurchTaxesInLanes<N>(&cases[first], &results[first], rates);
  });
}

// Call this before computeContributionsOfBases on the same results.
void computeInsuranceBases(std::span<const WageCase* const> cases, std::span<WageResult* const> results) {
  StepOfCases(cases, results, [](const WageCase& c, WageResult& r) { CeilingsAndBases(c, r); });
}

void computeContributionsOfBases(std::span<const WageCase* const> cases, std::span<WageResult* const> results,
                                 const EngineRates& rates) {
  StepOfCases(cases, results, [&](const WageCase& c, WageResult& r) { Contributions(c, r, rates); });
}

// Takes the insurable wage from the case itself and therefore needs neither the bases nor the
// contributions.
void computeChamberLevies(std::span<const WageCase* const> cases, std::span<WageResult* const> results,
                          const EngineRates& rates) {
  StepOfCases(cases, results, [&](const WageCase& c, WageResult& r) { ChamberLevy(c, r, rates); });
}

// The whole difference is formed in the extended format and rounded once, when stored. All
// deductions must be in the result first; netWage is not set here but left to the caller.
double computeNetWage(double gross, const WageResult& r) {
  return Store(Ext(gross) - r.wageTax - r.churchTax - r.healthContribution - r.pensionContribution -
               r.unemploymentContribution - r.chamberLevy);
}

// Reads the stored netWage, so that must be set beforehand. A negative adjustment lowers the
// payout.
double computePayout(const WageCase& wageCase, const WageResult& result) {
  return Store(Ext(wageCase.payoutAdjustment) + result.netWage);
}

}  // namespace zebri
