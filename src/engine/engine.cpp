// The engine's entry points: which steps each caller runs, in their fixed order.
#include "engine/engine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/lanes.h"

namespace zebri {

void RunTaxOnly(const WageCase& wageCase, WageResult& result) { computeWageTax(wageCase, result); }

void RunQuiet(WageCase& wageCase, WageResult& result, NetSearch& search, const EngineRates& rates) {
  if (wageCase.grossFromNet) StartNetSearch(wageCase, search);
  computeWageTax(wageCase, result);
  computeDeductions(wageCase, result, rates);
}

void RunFull(WageCase& wageCase, WageResult& result, NetSearch& search, const EngineRates& rates) {
  RunQuiet(wageCase, result, search, rates);
  result.netWage = computeNetWage(wageCase.grossWage, result);
}

void RunFullOfCases(std::span<WageCase> cases, std::span<WageResult> results, std::span<NetSearch> searches,
                    const EngineRates& rates) {
  const std::size_t n = std::min({cases.size(), results.size(), searches.size()});
  for (std::size_t i = 0; i < n; ++i) {
    if (cases[i].grossFromNet) StartNetSearch(cases[i], searches[i]);
  }
  computeWageTaxOfCases(cases.first(n), results.first(n));
  computeDeductionsOfCases(cases.first(n), results.first(n), rates);
  for (std::size_t i = 0; i < n; ++i) results[i].netWage = computeNetWage(cases[i].grossWage, results[i]);
}

void RunTrial(const WageCase& wageCase, WageResult& result, const EngineRates& rates) {
  computeWageTax(wageCase, result);
  computeDeductions(wageCase, result, rates);
  result.netWage = computeNetWage(wageCase.grossWage, result);
}

namespace {

bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// One running search and what its trials so far prove. Every field of the wage tax follows from
// the yearly wage for tax (the case's other fields stay), and the church tax from the wage tax.
// The yearly wage rises with the taxable wage for a month or a year, and for days or weeks of a
// count above 0: where two trials gave the same yearly wage, so does every taxable wage between
// them. Other cases (whose yearly wage comes from the trial before) compute it every trial.
// The contributions follow from the insurance bases, which stay at their ceilings for every
// insurable wage above them.
struct SearchLane {
  std::size_t index = 0;            // of the case
  bool monotone = false;            // the yearly wage rises with the taxable wage
  bool taxKnown = false;            // the result holds the wage tax of its yearly wage
  bool churchKnown = false;         // and the church tax of its wage tax
  bool contributionsKnown = false;  // and the contributions of its insurance bases
  bool bounded = false;             // and every taxable wage from low to high gives that yearly wage
  double low = 0;
  double high = 0;
  WantedNet wanted;
};

SearchLane StartLane(std::size_t index, WageCase& c, NetSearch& search) {
  StartNetSearch(c, search);
  SearchLane lane;
  lane.index = index;
  lane.wanted = WantedNet(search.targetNet);
  const bool units = c.period == kPeriodDay || c.period == kPeriodWeek;
  lane.monotone = c.period == kPeriodMonth || c.period == kPeriodYear || (units && c.periodCount > 0);
  return lane;
}

// The searches of every case, kMaxLanes trials side by side; a lane whose search ends takes the
// next case. A trial computes only what its wages change: the yearly wage for tax where the
// taxable wage lies outside what earlier trials prove, the rest of the wage tax where the yearly
// wage moved, the church tax where the wage tax moved; then the contributions and the step.
void SearchesInLanes(std::span<WageCase> cases, std::span<WageResult> results, std::span<NetSearch> searches,
                     std::span<SearchOutcome> outcomes, const EngineRates& rates) {
  std::array<SearchLane, kMaxLanes> lanes;
  std::size_t active = 0;
  std::size_t next = 0;
  for (; active < kMaxLanes && next < cases.size(); ++next, ++active)
    lanes[active] = StartLane(next, cases[next], searches[next]);
  std::array<const WageCase*, kMaxLanes> c;
  std::array<WageResult*, kMaxLanes> r;
  std::array<const WageCase*, kMaxLanes> tc;
  std::array<WageResult*, kMaxLanes> tr;
  std::array<std::size_t, kMaxLanes> taxLanes;
  std::array<double, kMaxLanes> annualWage;
  std::array<double, kMaxLanes> wageTax;
  std::array<std::array<double, 3>, kMaxLanes> bases;
  while (active > 0) {
    std::size_t m = 0;
    for (std::size_t k = 0; k < active; ++k) {
      const SearchLane& l = lanes[k];
      c[k] = &cases[l.index];
      r[k] = &results[l.index];
      annualWage[k] = r[k]->annualTaxWage;
      wageTax[k] = r[k]->wageTax;
      const double taxable = c[k]->taxableWage;
      if (l.bounded && l.low <= taxable && taxable <= l.high) continue;
      tc[m] = c[k];
      tr[m] = r[k];
      taxLanes[m++] = k;
    }
    computeAnnualTaxWages(std::span(tc).first(m), std::span(tr).first(m));
    std::size_t moved = 0;
    for (std::size_t j = 0; j < m; ++j) {
      const std::size_t k = taxLanes[j];
      SearchLane& l = lanes[k];
      const double taxable = c[k]->taxableWage;
      if (l.taxKnown && SameBits(r[k]->annualTaxWage, annualWage[k])) {
        l.low = std::min(l.low, taxable);
        l.high = std::max(l.high, taxable);
        continue;
      }
      l.taxKnown = true;
      l.bounded = l.monotone && std::isfinite(r[k]->annualTaxWage);
      l.low = l.high = taxable;
      tc[moved] = c[k];
      tr[moved++] = r[k];
    }
    computeWageTaxOfAnnualWages(std::span(tc).first(moved), std::span(tr).first(moved));
    std::size_t church = 0;
    for (std::size_t k = 0; k < active; ++k) {
      SearchLane& l = lanes[k];
      if (l.churchKnown && SameBits(r[k]->wageTax, wageTax[k])) continue;
      l.churchKnown = true;
      tc[church] = c[k];
      tr[church++] = r[k];
    }
    computeChurchTaxes(std::span(tc).first(church), std::span(tr).first(church), rates);
    for (std::size_t k = 0; k < active; ++k)
      bases[k] = {r[k]->healthBase, r[k]->pensionBase, r[k]->unemploymentBase};
    computeInsuranceBases(std::span(c).first(active), std::span(r).first(active));
    std::size_t insured = 0;
    for (std::size_t k = 0; k < active; ++k) {
      SearchLane& l = lanes[k];
      if (l.contributionsKnown && SameBits(r[k]->healthBase, bases[k][0]) &&
          SameBits(r[k]->pensionBase, bases[k][1]) && SameBits(r[k]->unemploymentBase, bases[k][2]))
        continue;
      l.contributionsKnown = true;
      tc[insured] = c[k];
      tr[insured++] = r[k];
    }
    computeContributionsOfBases(std::span(tc).first(insured), std::span(tr).first(insured), rates);
    computeChamberLevies(std::span(c).first(active), std::span(r).first(active), rates);
    std::size_t stillSearching = 0;
    for (std::size_t k = 0; k < active; ++k) {
      const std::size_t i = lanes[k].index;
      WageResult& result = results[i];
      result.netWage = computeNetWage(cases[i].grossWage, result);
      outcomes[i] =
          NetSearchStep(cases[i], searches[i], result.netWage, lanes[k].wanted.matches(result.netWage));
      if (outcomes[i] == SearchOutcome::NextTrial) {
        lanes[stillSearching++] = lanes[k];
      } else if (next < cases.size()) {
        lanes[stillSearching++] = StartLane(next, cases[next], searches[next]);
        ++next;
      }
    }
    active = stillSearching;
  }
}

}  // namespace

void RunNetSearchOfCases(std::span<WageCase> cases, std::span<WageResult> results,
                         std::span<NetSearch> searches, std::span<SearchOutcome> outcomes,
                         const EngineRates& rates) {
  const std::size_t n = std::min({cases.size(), results.size(), searches.size(), outcomes.size()});
  SearchesInLanes(cases.first(n), results.first(n), searches.first(n), outcomes.first(n), rates);
}

SearchOutcome RunNetSearch(WageCase& wageCase, WageResult& result, NetSearch& search,
                           const EngineRates& rates) {
  SearchOutcome outcome = SearchOutcome::NextTrial;
  SearchesInLanes(std::span(&wageCase, 1), std::span(&result, 1), std::span(&search, 1),
                  std::span(&outcome, 1), rates);
  return outcome;
}

}  // namespace zebri
