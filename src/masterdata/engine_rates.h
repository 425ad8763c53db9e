// The values of the master data that the engine reads.
#pragma once

#include "engine/wage_case.h"
#include "masterdata/master_data.h"

namespace zebri {

EngineRates RatesOf(const MasterData& master);

}  // namespace zebri
