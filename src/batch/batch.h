// The batch calculator: wage cases in, the engine's results out, one row at a time. With the
// headers it includes, everything the program lohn93 uses.
#pragma once

#include <iosfwd>
#include <optional>

#include "batch/byte_source.h"
#include "batch/formats.h"
#include "batch/input.h"
#include "batch/master_json.h"
#include "batch/output.h"
#include "batch/stamm_file.h"
#include "engine/wage_case.h"

namespace zebri::batch {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitRowsRejected = 1;
inline constexpr int kExitUnreadable = 2;

struct BatchOptions {
  std::optional<Format> inputFormat;   // none: JSON Lines when the first non-blank character is '{'
  std::optional<Format> outputFormat;  // none: the input's
  char delimiter = 0;                  // CSV: ',', ';' or tab; 0: from the header, and ';' for
                                       // output with decimal commas
  // Decimal commas in CSV cells and JSON texts in, CSV amounts out (--decimal-comma; false:
  // --decimal-point); none: where ';' separates the CSV fields, of input and output each.
  std::optional<bool> decimalComma;
  bool exact = false;                    // amounts that read back exactly instead of as shown
  bool skipRefused = false;              // no line, status and message columns; rows only for computed cases
  bool strict = false;                   // a CSV column that is no field refuses the input
  std::optional<HeaderLanguage> header;  // none: German when the CSV header names its fields so
  std::string inputName = "standard input";  // in messages
  int jobs = 1;                              // threads that compute rows (1: the calling one)
  // The progress line on err, for a terminal: rows done, rows per second, the share of
  // inputSize (bytes, when known); cleared at the end, then a summary line.
  bool progress = false;
  bool outIsTerminal = false;  // the progress line is cleared before results are written too
  long long inputSize = -1;
};

// Reads every record and writes a row per record to out (with skipRefused: per computed one) and
// a line per refused value to err ("lohn93: cases.csv: line 7: taxClass: 7 is not one of 0, 1,
// 2, 3, 4, 5, 6"), in input order whatever the number of jobs. Returns the exit status: 0, 1
// when a row was refused or its net wage is unreachable, 2 when the input could not be read (or
// the output not written).
int RunBatch(ByteSource& in, std::ostream& out, std::ostream& err, const BatchOptions& options,
             const EngineRates& rates);
int RunBatch(std::istream& in, std::ostream& out, std::ostream& err, const BatchOptions& options,
             const EngineRates& rates);

// The cores this process may run on.
int AvailableCores();

}  // namespace zebri::batch
