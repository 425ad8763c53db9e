// Church tax, social insurance contributions, chamber levy and the net wage.
#pragma once

#include <span>

#include "engine/wage_case.h"

namespace zebri {

// Writes churchChildReduction to chamberLevy from the case and result.wageTax; not netWage.
void computeDeductions(const WageCase& wageCase, WageResult& result, const EngineRates& rates);

// computeDeductions of several cases side by side (engine/lanes.h), cases[i] into results[i]:
// each result bit for bit what the case gives alone.
void computeDeductionsOfCases(std::span<const WageCase> cases, std::span<WageResult> results,
                              const EngineRates& rates);

// computeDeductions in parts, for cases given by pointer (side by side as above): the church tax
// (churchChildReduction and churchTax, from wageTax), the ceilings and bases (pensionCeiling to
// unemploymentBase), the contributions of those bases, and the chamber levy. A case whose fields
// and wage tax are those of its last church tax needs no church tax again; one whose fields and
// bases are those of its last contributions needs no contributions again.
void computeChurchTaxes(std::span<const WageCase* const> cases, std::span<WageResult* const> results,
                        const EngineRates& rates);
void computeInsuranceBases(std::span<const WageCase* const> cases, std::span<WageResult* const> results);
void computeContributionsOfBases(std::span<const WageCase* const> cases, std::span<WageResult* const> results,
                                 const EngineRates& rates);
void computeChamberLevies(std::span<const WageCase* const> cases, std::span<WageResult* const> results,
                          const EngineRates& rates);

// Net wage of gross: gross less the wage tax and every deduction of result.
double computeNetWage(double gross, const WageResult& result);

// What is paid out: the net wage plus the signed adjustment of the case.
double computePayout(const WageCase& wageCase, const WageResult& result);

}  // namespace zebri
