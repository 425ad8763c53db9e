// The batch calculator: wage cases in, the engine's results out, one row at a time.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "batch/output.h"
#include "engine/wage_case.h"
#include "masterdata/master_data.h"

namespace zebri::batch {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitRowsRejected = 1;
inline constexpr int kExitUnreadable = 2;

// The format named by a file's extension (.csv, .jsonl, .ndjson, any case).
std::optional<Format> FormatOfName(std::string_view fileName);

// The format named on the command line ("csv", "jsonl").
std::optional<Format> FormatOfWord(std::string_view word);

// Runs the engine as the interactive program does: a full calculation, or in net-to-gross mode
// the whole search, whose last trial gives the result.
RowResult ComputeRow(WageCase wageCase, const EngineRates& rates);

// Reads every row, writes a result per accepted row to out and a line per refused value to err
// ("line 7: taxClass: 7 is not one of 0, 1, 2, 3, 4, 5, 6"). Returns the exit status: 0, 1 when
// a row was refused, 2 when the input could not be read (or the output not written).
// Input that names no format is JSON Lines when its first non-blank character is '{', else
// CSV; the output takes the input's format unless it names its own.
int RunBatch(std::istream& in, std::ostream& out, std::ostream& err, std::optional<Format> inputFormat,
             std::optional<Format> outputFormat, const EngineRates& rates);

// Master data from a Stamm.dat file, read as the interactive program reads it (the name is
// looked up in any case). Throws RunError.
MasterData LoadStammFile(const std::string& fileName);

// Master data from a JSON object with the MasterData fields, funds as an array of up to five
// {name, rate}. Throws std::runtime_error with the reason.
MasterData MasterDataFromJson(std::string_view text);

// The reason of a failed Stamm.dat read, in English.
std::string DescribeRunError(int code);

}  // namespace zebri::batch
