// The work on one row of the batch: parse, validate, compute, write; rows travel in chunks.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "batch/input.h"
#include "batch/output.h"
#include "engine/wage_case.h"

namespace zebri::batch {

// Runs the engine as the interactive program does: a full calculation, or in net-to-gross mode
// the whole search, whose last trial gives the result.
RowResult ComputeRow(WageCase wageCase, const EngineRates& rates);

// Records of the input, handed to a worker together; their results come back in place.
struct Chunk {
  struct Ref {
    std::size_t offset = 0;
    std::size_t size = 0;
    long line = 0;
    bool tooLong = false;
  };
  std::string bytes;  // the records back to back, then padding for the JSON reader
  std::vector<Ref> records;
  long long inputEnd = 0;  // bytes of the input up to the chunk's end
  std::string out, err;
  long computed = 0;
  long refused = 0;
  long unreachable = 0;
  bool done = false;

  void clear() {
    bytes.clear();
    records.clear();
    out.clear();
    err.clear();
    computed = refused = unreachable = 0;
    done = false;
  }
};

// What every row of a run shares.
struct RunContext {
  Format input;
  CsvLayout layout;
  ResultLayout result;
  NumberStyle numbers;  // of the input
  const EngineRates& rates;
  std::string source;        // the input's name in messages, escaped
  bool skipRefused = false;  // refused and unreachable rows get no output row
  bool cells = false;        // records are cells (AppendCells) of the columns of layout
  const FieldNames& names() const {
    return input == Format::Jsonl && !cells ? DefaultFieldNames() : layout.columns.names;
  }
};

// Parses, validates, computes and writes the rows of chunks; one per thread.
class RowWorker {
 public:
  explicit RowWorker(const RunContext& context) : context_(context), csv_(context.layout) {}

  void process(Chunk& chunk);

 private:
  void row(Chunk& chunk);

  const RunContext& context_;
  CsvRowParser csv_;
  JsonRowParser json_;
  RawRow row_;
  std::vector<FieldError> errors_;
  WageCase case_;
  RowId id_;
  RowResult result_;
  std::string message_;
  std::vector<std::string> shownCopied_;
  std::vector<Cell> cells_;
};

}  // namespace zebri::batch
