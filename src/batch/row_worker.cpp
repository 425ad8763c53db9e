// One row after another of a chunk: the reader's values checked, the engine run, the result or
// the refusals written into the chunk.
#include "batch/row_worker.h"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "engine/engine.h"

namespace zebri::batch {

// Turns the records of a chunk into output rows, 16 at a time. A RowWorker reads and checks
// records into its row slots, packs the cases fit to compute into one array, runs them together
// through ComputeRows and then writes the slots in input order, so output order does not depend on
// how the engine groups the cases. A row's errors travel with it from reading to writing, where
// they decide its status, its message lines and its counter in the chunk. The slots and buffers
// are reused from window to window, so each step has to overwrite what the last row left there.
// ComputeRow is the path for a single case.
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

void ComputeRows(std::span<const WageCase> cases, std::span<RowResult> results, const EngineRates& rates) {
  // Cases without a result slot, or slots without a case, are left alone.
  const std::size_t n = std::min(cases.size(), results.size());
  constexpr std::size_t kBlock = 16;
  std::array<WageCase, kBlock> block;
  std::array<WageResult, kBlock> blockResults;
  std::array<NetSearch, kBlock> searches;
  std::array<SearchOutcome, kBlock> outcomes;
  std::array<std::size_t, kBlock> rows;
  // Gross-to-net cases first, then the searches, each kind in blocks computed side by side.
  for (const bool net : {false, true}) {
    std::size_t size = 0;
    // Cases of one kind need not be neighbours, so rows remembers where each came from: with
    // searches at 1 and 4 of five cases, the first pass packs 0, 2, 3 and writes back to those
    // same places.
    auto flush = [&] {
      const std::span<WageCase> c = std::span(block).first(size);
      const std::span<WageResult> r = std::span(blockResults).first(size);
      const std::span<NetSearch> s = std::span(searches).first(size);
      // The block arrays outlive a flush, so the slots in use are emptied before the engine sees
      // them.
      for (std::size_t k = 0; k < size; ++k) {
        r[k] = WageResult{};
        s[k] = NetSearch{};
      }
      if (net) RunNetSearchOfCases(c, r, s, std::span(outcomes).first(size), rates);
      else RunFullOfCases(c, r, s, rates);
      for (std::size_t k = 0; k < size; ++k) {
        RowResult& row = results[rows[k]];
        // Assigning a whole new RowResult also resets the search fields, which the caller's reused
        // slot may still hold from another row.
        row = RowResult{.result = r[k]};
        if (net) {
          row.netToGross = true;
          row.foundGross = s[k].foundGross;
          row.trials = s[k].trials;
          row.reachable = outcomes[k] == SearchOutcome::Found;
        }
        row.payout = computePayout(c[k], row.result);
      }
      size = 0;
    };
    for (std::size_t i = 0; i < n; ++i) {
      if (cases[i].grossFromNet != net) continue;
      block[size] = cases[i];
      rows[size++] = i;
      if (size == kBlock) flush();
    }
    if (size > 0) flush();
  }
}

bool RowWorker::read(const Chunk& chunk, const Chunk::Ref& r, Row& row) {
  RawRow& raw = row.raw;
  // A record that is too long reaches no parser, so the slot's old values must go here in either
  // format.
  if (context_.input != Format::Csv || r.tooLong) raw.clear();  // the CSV parser starts its records
  raw.line = r.line;
  if (r.tooLong) {
    // The empty field name marks a fault of the whole record; check() then builds no case from it.
    raw.errors.push_back({"", fmt::format("longer than {} bytes (is a line end missing?)", kMaxRecord)});
    return true;
  }
  const std::string_view text(chunk.bytes.data() + r.offset, r.size);
  return context_.cells                  ? PlaceCells(context_.layout.columns, text, raw)
         : context_.input == Format::Csv ? csv_.parse(text, raw)
                                         : json_.parse(text, raw);
}

void RowWorker::process(Chunk& chunk) {
  std::size_t filled = 0;
  for (std::size_t k = 0; k < chunk.records.size(); ++k) {
    Row& row = rows_[filled];
    // A blank record does not advance filled, so the next record takes the same slot.
    if (!read(chunk, chunk.records[k], row)) continue;
    check(row);
    if (++filled < kWindow && k + 1 < chunk.records.size()) continue;
    computeWindow(filled);
    for (std::size_t i = 0; i < filled; ++i) write(chunk, rows_[i]);
    filled = 0;
  }
  // Reached with rows waiting when the chunk ends in a blank record, which skips the window test
  // above.
  if (filled > 0) {
    computeWindow(filled);
    for (std::size_t i = 0; i < filled; ++i) write(chunk, rows_[i]);
  }
}

// The values checked and the case built; a row the reader could not take apart has no values
// to check.
void RowWorker::check(Row& row) {
  row.errors.assign(row.raw.errors.begin(), row.raw.errors.end());
  const bool whole =
      std::any_of(row.errors.begin(), row.errors.end(), [](const FieldError& e) { return e.field.empty(); });
  // With faults in single fields BuildCase still runs, so its errors can join the reader's; the
  // row is computed only if none came from either.
  row.compute = !whole &&
                BuildCase(row.raw, context_.numbers, context_.names(), row.wageCase, row.id, row.errors) &&
                row.errors.empty();
}

// Both loops walk the slots in the same order, so the second count finds the places the first gave
// out: slots 0, 2 and 3 get results 0, 1 and 2.
void RowWorker::computeWindow(std::size_t rows) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < rows; ++i)
    if (rows_[i].compute) cases_[n++] = rows_[i].wageCase;
  ComputeRows(std::span(cases_).first(n), std::span(results_).first(n), context_.rates);
  n = 0;
  for (std::size_t i = 0; i < rows; ++i)
    if (rows_[i].compute) rows_[i].result = n++;
}

void RowWorker::write(Chunk& chunk, Row& row) {
  const FieldNames& names = context_.names();
  const RawRow& raw = row.raw;
  std::vector<FieldError>& errors = row.errors;
  RowStatus status = RowStatus::Refused;
  const bool computed = row.compute;
  // For a row that was not computed this is another row's result, so it may be used only when
  // computed is set.
  const RowResult& result = results_[row.result];
  if (computed) {
    if (!AmountsShowable(result)) {
      errors.push_back({"", "an amount is not finite or too large to show (are the master data sound?)"});
    } else if (result.netToGross && !result.reachable) {
      status = RowStatus::Unreachable;
      // In a search the gross wage field carries the wanted net wage, hence its text in the
      // message.
      const std::size_t wage = IndexOf(CaseField::GrossWage);
      errors.push_back({names.fields[wage], fmt::format("no gross wage gives the net wage {}",
                                                        Shown(TrimmedBlanks(raw.values[wage].text)))});
    } else {
      status = RowStatus::Ok;
    }
  }
  RowOutput out;
  out.status = status;
  out.line = raw.line;
  out.file = context_.source;
  if (status == RowStatus::Ok) {
    ++chunk.computed;
    out.id = &row.id;
    out.copied = &raw.copied;
    out.kept = &raw.kept;
    out.result = &result;
    out.showable = true;
  } else {
    ++(status == RowStatus::Unreachable ? chunk.unreachable : chunk.refused);
    message_.clear();
    for (const FieldError& e : errors) {
      if (e.field.empty()) {
        fmt::format_to(std::back_inserter(chunk.err), "lohn93: {}: line {}: {}\n", context_.source, raw.line,
                       e.message);
      } else {
        fmt::format_to(std::back_inserter(chunk.err), "lohn93: {}: line {}: {}: {}\n", context_.source,
                       raw.line, e.field, e.message);
      }
      if (!message_.empty()) message_ += "; ";
      if (!e.field.empty()) message_.append(e.field).append(": ");
      message_ += e.message;
    }
    // The counter and the error lines are already done, so a skipped row is still reported.
    if (context_.skipRefused) return;
    // The texts of a refused row as they were given, bytes that are no text escaped.
    const RowValue& idValue = raw.values[kIdSlot];
    row.id.given = idValue.kind == ValueKind::Text || idValue.kind == ValueKind::Number;
    row.id.number = idValue.kind == ValueKind::Number;
    row.id.text = row.id.given ? Escaped(idValue.text, std::string_view::npos, true) : std::string();
    // Kept in a member because out holds a pointer to it until AppendRow has run.
    shownCopied_.resize(raw.copied.size());
    for (std::size_t k = 0; k < raw.copied.size(); ++k)
      shownCopied_[k] = Escaped(raw.copied[k], std::string_view::npos, true);
    out.id = &row.id;
    out.copied = &shownCopied_;
    out.kept = &raw.kept;
    out.result = computed ? &result : nullptr;
    out.message = message_;
  }
  AppendRow(chunk.out, layout_, out);
}

}  // namespace zebri::batch
