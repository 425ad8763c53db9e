// One row after another of a chunk: the reader's values checked, the engine run, the result or
// the refusals written into the chunk.
#include "batch/row_worker.h"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "engine/engine.h"

namespace zebri::batch {

RowResult ComputeRow(WageCase c, const EngineRates& rates) {
  RowResult r;
  NetSearch search;
  if (!c.grossFromNet) {
    RunFull(c, r.result, search, rates);
  } else {
    const SearchOutcome outcome = RunNetSearch(c, r.result, search, rates);
    r.netToGross = true;
    r.foundGross = search.foundGross;
    r.trials = search.trials;
    r.reachable = outcome == SearchOutcome::Found;
  }
  r.payout = computePayout(c, r.result);
  return r;
}

void RowWorker::process(Chunk& chunk) {
  for (const Chunk::Ref& r : chunk.records) {
    row_.clear();
    row_.line = r.line;
    if (r.tooLong) {
      row_.errors.push_back({"", fmt::format("longer than {} bytes (is a line end missing?)", kMaxRecord)});
    } else {
      const std::string_view text(chunk.bytes.data() + r.offset, r.size);
      if (!(context_.input == Format::Csv ? csv_.parse(text, row_) : json_.parse(text, row_))) continue;
    }
    row(chunk);
  }
}

void RowWorker::row(Chunk& chunk) {
  errors_.assign(row_.errors.begin(), row_.errors.end());
  // A row the reader could not take apart has no values to check.
  const bool whole =
      std::any_of(errors_.begin(), errors_.end(), [](const FieldError& e) { return e.field.empty(); });
  if (!whole && BuildCase(row_, context_.decimalComma, case_, id_, errors_) && errors_.empty()) {
    const RowResult result = ComputeRow(case_, context_.rates);
    if (AmountsShowable(result)) {
      AppendResultRow(chunk.out, context_.result, id_, result);
      ++chunk.computed;
      return;
    }
    errors_.push_back({"", "an amount is not finite or too large to show (are the master data sound?)"});
  }
  ++chunk.refused;
  for (const FieldError& e : errors_) {
    if (e.field.empty()) fmt::format_to(std::back_inserter(chunk.err), "line {}: {}\n", row_.line, e.message);
    else fmt::format_to(std::back_inserter(chunk.err), "line {}: {}: {}\n", row_.line, e.field, e.message);
  }
}

}  // namespace zebri::batch
