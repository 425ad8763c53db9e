// The engine's entry points: which steps each caller runs, in their fixed order.
#include "engine/engine.h"

#include <algorithm>
#include <array>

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

// Up to kMaxLanes searches from `first`, their trials side by side until every one has ended.
void SearchesInLanes(std::size_t first, std::size_t count, std::span<WageCase> cases,
                     std::span<WageResult> results, std::span<NetSearch> searches,
                     std::span<SearchOutcome> outcomes, const EngineRates& rates) {
  std::array<std::size_t, kMaxLanes> searching{};  // which cases still search
  std::array<WageCase, kMaxLanes> trialCases;
  std::array<WageResult, kMaxLanes> trialResults;
  for (std::size_t k = 0; k < count; ++k) searching[k] = first + k;
  std::size_t active = count;
  while (active > 0) {
    for (std::size_t k = 0; k < active; ++k) {
      trialCases[k] = cases[searching[k]];
      trialResults[k] = results[searching[k]];
    }
    const std::span<const WageCase> trials(trialCases.data(), active);
    const std::span<WageResult> trialOut(trialResults.data(), active);
    computeWageTaxOfCases(trials, trialOut);
    computeDeductionsOfCases(trials, trialOut, rates);
    std::size_t stillSearching = 0;
    for (std::size_t k = 0; k < active; ++k) {
      const std::size_t i = searching[k];
      WageResult& r = results[i] = trialResults[k];
      r.netWage = computeNetWage(cases[i].grossWage, r);
      outcomes[i] = NetSearchStep(cases[i], searches[i], r.netWage);
      if (outcomes[i] == SearchOutcome::NextTrial) searching[stillSearching++] = i;
    }
    active = stillSearching;
  }
}

}  // namespace

void RunNetSearchOfCases(std::span<WageCase> cases, std::span<WageResult> results,
                         std::span<NetSearch> searches, std::span<SearchOutcome> outcomes,
                         const EngineRates& rates) {
  const std::size_t n = std::min({cases.size(), results.size(), searches.size(), outcomes.size()});
  for (std::size_t i = 0; i < n; ++i) StartNetSearch(cases[i], searches[i]);
  for (std::size_t first = 0; first < n; first += kMaxLanes)
    SearchesInLanes(first, std::min(kMaxLanes, n - first), cases, results, searches, outcomes, rates);
}

SearchOutcome RunNetSearch(WageCase& wageCase, WageResult& result, NetSearch& search,
                           const EngineRates& rates) {
  StartNetSearch(wageCase, search);
  for (;;) {
    RunTrial(wageCase, result, rates);
    const SearchOutcome outcome = NetSearchStep(wageCase, search, result.netWage);
    if (outcome != SearchOutcome::NextTrial) return outcome;
  }
}

}  // namespace zebri
