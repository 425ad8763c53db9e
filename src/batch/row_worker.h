// The work on one row of the batch: parse, validate, compute, write; rows travel in chunks.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "batch/input.h"
#include "batch/output.h"
#include "engine/wage_case.h"

namespace zebri::batch {

// Runs the engine as the interactive program does: a full calculation, or in net-to-gross mode
// the whole search, whose last trial gives the result.
RowResult ComputeRow(WageCase wageCase, const EngineRates& rates);

// ComputeRow of several cases, cases[i] into results[i]: gross-to-net cases side by side, the
// searches of net-to-gross cases trial by trial side by side. Each result bit for bit what
// ComputeRow gives the case alone.
void ComputeRows(std::span<const WageCase> cases, std::span<RowResult> results, const EngineRates& rates);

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
  bool keepUnknown = false;  // JSON Lines: keys that are no field are kept, not refused
  const FieldNames& names() const {
    return input == Format::Jsonl && !cells ? DefaultFieldNames() : layout.columns.names;
  }
};

// Parses, validates, computes and writes the rows of chunks; one per thread. Rows go in windows:
// read and checked one by one, computed together, written one by one in input order.
class RowWorker {
 public:
  explicit RowWorker(const RunContext& context)
      : context_(context), layout_(context.result), csv_(context.layout), json_(context.keepUnknown) {
    PlanRows(layout_);
  }

  void process(Chunk& chunk);

 private:
  static constexpr std::size_t kWindow = 16;

  // A row read, waiting for its computation and its output row.
  struct Row {
    RawRow raw;
    std::vector<FieldError> errors;
    WageCase wageCase;
    RowId id;
    bool compute = false;
    std::size_t result = 0;  // computed: where its result is in results_
  };

  bool read(const Chunk& chunk, const Chunk::Ref& ref, Row& row);  // false: a blank record
  void check(Row& row);
  void computeWindow(std::size_t rows);
  void write(Chunk& chunk, Row& row);

  const RunContext& context_;
  ResultLayout layout_;  // the run's, with its rows planned
  CsvRowParser csv_;
  JsonRowParser json_;
  std::array<Row, kWindow> rows_;
  std::array<WageCase, kWindow> cases_;
  std::array<RowResult, kWindow> results_;
  std::string message_;
  std::vector<std::string> shownCopied_;
};

}  // namespace zebri::batch
