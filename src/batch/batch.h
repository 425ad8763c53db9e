// The batch calculator: wage cases in, the engine's results out, one row at a time. With the
// headers it includes, everything the program lohn93 uses.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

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
  std::optional<Encoding> encoding;            // none: UTF-8 unless a byte order mark says otherwise
  std::string outputName = "standard output";  // for the message when the output fails
};

// Reads every record and writes a row per record to out (with skipRefused: per computed one) and
// a line per refused value to err ("lohn93: cases.csv: line 7: taxClass: 7 is not one of 0, 1,
// 2, 3, 4, 5, 6"), in input order whatever the number of jobs. Returns the exit status: 0, 1
// when a row was refused or its net wage is unreachable, 2 when the input could not be read (or
// the output not written).
int RunBatch(ByteSource& in, std::ostream& out, std::ostream& err, const BatchOptions& options,
             const EngineRates& rates);

// One of several inputs.
struct BatchInput {
  ByteSource& source;
  std::string name;              // in messages and the file column
  std::optional<Format> format;  // none: JSON Lines when the first non-blank character is '{'
  char delimiter = 0;            // CSV: the input's own (a sheet read as CSV); 0: the option's
  bool utf8 = false;             // the bytes are UTF-8 whatever the option says (a sheet)
};

// The inputs in order into one output, of the columns of the first (a later input with other
// columns is left out, and the status is 2), with a leading file column when there is more
// than one. The exit status as above; options.inputName and inputFormat are not used.
int RunBatch(const std::vector<BatchInput>& inputs, std::ostream& out, std::ostream& err,
             const BatchOptions& options, const EngineRates& rates);
int RunBatch(std::istream& in, std::ostream& out, std::ostream& err, const BatchOptions& options,
             const EngineRates& rates);

}  // namespace zebri::batch
