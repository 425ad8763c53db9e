// Master data for lohn93 from a Stamm.dat file, and the texts of its read errors.
#pragma once

#include <string>

#include "masterdata/master_data.h"

namespace zebri::batch {

// Master data from a Stamm.dat file, read as the interactive program reads it (the name is
// looked up in any case). Throws RunError.
MasterData LoadStammFile(const std::string& fileName);

// The reason of a failed Stamm.dat read, in English.
std::string DescribeRunError(int code);

}  // namespace zebri::batch
