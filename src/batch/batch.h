// The batch calculator: wage cases in, the engine's results out, one row at a time.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "batch/input.h"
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

struct BatchOptions {
  std::optional<Format> inputFormat;   // none: JSON Lines when the first non-blank character is '{'
  std::optional<Format> outputFormat;  // none: the input's
  char delimiter = 0;                  // CSV: ',', ';' or tab; 0: from the header, and ';' for
                                       // output with decimal commas
  bool decimalComma = false;           // CSV cells and JSON texts in, CSV amounts out
  bool exact = false;                  // amounts that read back exactly instead of as shown
  int jobs = 1;                        // threads that compute rows (1: the calling one)
  // The progress line on err, for a terminal: rows done, rows per second, the share of
  // inputSize (bytes, when known); cleared at the end, then a summary line.
  bool progress = false;
  bool outIsTerminal = false;  // the progress line is cleared before results are written too
  long long inputSize = -1;
};

// Reads every row, writes a result per accepted row to out and a line per refused value to err
// ("line 7: taxClass: 7 is not one of 0, 1, 2, 3, 4, 5, 6"), in input order whatever the number
// of jobs. Returns the exit status: 0, 1 when a row was refused, 2 when the input could not be
// read (or the output not written).
int RunBatch(ByteSource& in, std::ostream& out, std::ostream& err, const BatchOptions& options,
             const EngineRates& rates);
int RunBatch(std::istream& in, std::ostream& out, std::ostream& err, const BatchOptions& options,
             const EngineRates& rates);

// Reads a file descriptor with read(2).
class FdSource : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  std::size_t Read(char* buffer, std::size_t n) override;
  bool failed() const override { return failed_; }

 private:
  int fd_;
  bool failed_ = false;
};

// The cores this process may run on.
int AvailableCores();

// Master data from a Stamm.dat file, read as the interactive program reads it (the name is
// looked up in any case). Throws RunError.
MasterData LoadStammFile(const std::string& fileName);

// Master data from a JSON object with the MasterData fields, funds as an array of up to five
// {name, rate}; values as an entry screen could store them. Throws std::runtime_error with the
// reason.
MasterData MasterDataFromJson(std::string_view text);

// The reason of a failed Stamm.dat read, in English.
std::string DescribeRunError(int code);

}  // namespace zebri::batch
