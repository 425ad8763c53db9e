/*
 * Builds the engine's rates by one pass over kMasterFields, fund rates by index, others through
 * member pointers.
 */
#include "masterdata/engine_rates.h"

#include "masterdata/master_fields.h"

namespace zebri {

EngineRates RatesOf(const MasterData& master) {
  EngineRates r;
  for (const MasterFieldRule& f : kMasterFields) {
    if (f.text) continue;
    // A number with neither target, such as printerType, is skipped.
    if (f.fund != kNoFund) r.fundRates[static_cast<std::size_t>(f.fund)] = NumberOf(master, f);
    else if (f.engineRate) r.*f.engineRate = master.*f.number;
  }
  return r;
}

}  // namespace zebri
