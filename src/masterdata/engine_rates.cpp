#include "masterdata/engine_rates.h"

namespace zebri {

EngineRates RatesOf(const MasterData& master) {
  EngineRates r;
  for (std::size_t i = 0; i < r.fundRates.size(); ++i) r.fundRates[i] = master.funds[i].rate;
  r.churchTaxRate = master.churchTaxRate;
  r.chamberLevyRate = master.chamberLevyRate;
  r.chamberLevyMinGross = master.chamberLevyMinGross;
  r.chamberLevyMax = master.chamberLevyMax;
  return r;
}

}  // namespace zebri
