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

// Net wage of gross: gross less the wage tax and every deduction of result.
double computeNetWage(double gross, const WageResult& result);

// What is paid out: the net wage plus the signed adjustment of the case.
double computePayout(const WageCase& wageCase, const WageResult& result);

}  // namespace zebri
