// The engine's entry points, one per way the program runs a wage case.
#pragma once

#include <span>

#include "engine/deductions.h"
#include "engine/net_search.h"
#include "engine/tariff.h"
#include "engine/wage_case.h"
#include "engine/wage_tax.h"

namespace zebri {

// Tax-only run, for a wage tax table cell: the wage tax and nothing else.
void RunTaxOnly(const WageCase& wageCase, WageResult& result);

// Quiet run, for the direct insurance comparison: the net-to-gross set-up when the case asks for
// it, the wage tax, church tax, contributions and chamber levy. The caller forms the net wage.
void RunQuiet(WageCase& wageCase, WageResult& result, NetSearch& search, const EngineRates& rates);

// Full calculation, as the input form starts it: the quiet run, then the net wage of grossWage.
// In net-to-gross mode this is the first trial; the result screen goes on with NetSearchStep and
// RunTrial.
void RunFull(WageCase& wageCase, WageResult& result, NetSearch& search, const EngineRates& rates);

// RunFull of several cases side by side (engine/lanes.h: two to four at a time overlap best),
// case i with results[i] and searches[i]: each bit for bit what RunFull gives the case alone.
// The three spans are of the same length (the shortest counts).
void RunFullOfCases(std::span<WageCase> cases, std::span<WageResult> results, std::span<NetSearch> searches,
                    const EngineRates& rates);

// RunNetSearch of several cases side by side, case i with results[i] and searches[i], its outcome
// in outcomes[i]: each bit for bit what RunNetSearch gives the case alone, every trial the same.
// kMaxLanes searches run side by side, a lane whose search has ended taking the next case; a
// trial takes from the trial before what its wages cannot have changed. The spans are of the
// same length (the shortest counts).
void RunNetSearchOfCases(std::span<WageCase> cases, std::span<WageResult> results,
                         std::span<NetSearch> searches, std::span<SearchOutcome> outcomes,
                         const EngineRates& rates);

// One trial of a running search (and every later calculation of the same case): the wage tax,
// the deductions and the net wage of grossWage.
void RunTrial(const WageCase& wageCase, WageResult& result, const EngineRates& rates);

// A whole net-to-gross search for the wanted net wage in grossWage, for callers that show
// nothing between the trials: the trials of StartNetSearch, RunTrial and NetSearchStep, each
// taking from the one before what its wages cannot have changed. The result holds the last
// trial.
SearchOutcome RunNetSearch(WageCase& wageCase, WageResult& result, NetSearch& search,
                           const EngineRates& rates);

}  // namespace zebri
