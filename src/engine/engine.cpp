// The engine's entry points: which steps each caller runs, in their fixed order.
#include "engine/engine.h"

#include <algorithm>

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

void RunTrialOfCases(std::span<const WageCase> cases, std::span<WageResult> results,
                     const EngineRates& rates) {
  const std::size_t n = std::min(cases.size(), results.size());
  computeWageTaxOfCases(cases.first(n), results.first(n));
  computeDeductionsOfCases(cases.first(n), results.first(n), rates);
  for (std::size_t i = 0; i < n; ++i) results[i].netWage = computeNetWage(cases[i].grossWage, results[i]);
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
