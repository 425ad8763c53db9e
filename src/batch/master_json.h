// Master data for lohn93 from a JSON object.
#pragma once

#include <string_view>

#include "masterdata/master_data.h"

namespace zebri::batch {

// Master data from a JSON object with the MasterData fields, funds as an array of up to five
// {name, rate}; values as an entry screen could store them. Throws std::runtime_error with the
// reason.
MasterData MasterDataFromJson(std::string_view text);

}  // namespace zebri::batch
