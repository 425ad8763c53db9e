// One row after another of a chunk: the reader's values checked, the engine run, the result or
// the refusals written into the chunk.
#include "batch/row_worker.h"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "engine/engine.h"
#include "engine/lanes.h"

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

namespace {

// The search of a net-to-gross case while its trials run beside others'.
struct SearchLane {
  WageCase wageCase;
  NetSearch search;
  std::size_t row = 0;
};

// The net-to-gross cases among cases[0, count), their searches up to kMaxLanes side by side: a
// lane whose search ends takes the next case, so the trials of the others go on beside it.
void SearchSideBySide(std::span<const WageCase> cases, std::span<RowResult> results,
                      const EngineRates& rates) {
  std::array<SearchLane, kMaxLanes> lanes;
  std::array<WageCase, kMaxLanes> trialCases;
  std::array<WageResult, kMaxLanes> trialResults;
  std::size_t active = 0, next = 0;
  for (;;) {
    for (; active < kMaxLanes && next < cases.size(); ++next) {
      if (!cases[next].grossFromNet) continue;
      SearchLane& lane = lanes[active];
      lane.wageCase = cases[next];
      lane.search = NetSearch{};
      lane.row = next;
      StartNetSearch(lane.wageCase, lane.search);
      trialResults[active] = WageResult{};
      ++active;
    }
    if (active == 0) return;
    for (std::size_t i = 0; i < active; ++i) trialCases[i] = lanes[i].wageCase;
    RunTrialOfCases(std::span(trialCases).first(active), std::span(trialResults).first(active), rates);
    // From the last lane down, so that a finished lane takes the place of one already judged.
    for (std::size_t i = active; i-- > 0;) {
      SearchLane& lane = lanes[i];
      const SearchOutcome outcome = NetSearchStep(lane.wageCase, lane.search, trialResults[i].netWage);
      if (outcome == SearchOutcome::NextTrial) continue;
      RowResult& r = results[lane.row];
      r = RowResult{};
      r.result = trialResults[i];
      r.netToGross = true;
      r.foundGross = lane.search.foundGross;
      r.trials = lane.search.trials;
      r.reachable = outcome == SearchOutcome::Found;
      r.payout = computePayout(lane.wageCase, r.result);
      --active;
      if (i != active) {
        lane = lanes[active];
        trialResults[i] = trialResults[active];
      }
    }
  }
}

}  // namespace

void ComputeRows(std::span<const WageCase> cases, std::span<RowResult> results, const EngineRates& rates) {
  const std::size_t n = std::min(cases.size(), results.size());
  std::array<WageCase, kMaxLanes> group;
  std::array<WageResult, kMaxLanes> groupResults;
  std::array<NetSearch, kMaxLanes> searches;
  std::array<std::size_t, kMaxLanes> rows;
  std::size_t size = 0;
  auto flush = [&] {
    for (std::size_t k = 0; k < size; ++k) groupResults[k] = WageResult{};
    RunFullOfCases(std::span(group).first(size), std::span(groupResults).first(size),
                   std::span(searches).first(size), rates);
    for (std::size_t k = 0; k < size; ++k) {
      RowResult& r = results[rows[k]];
      r = RowResult{};
      r.result = groupResults[k];
      r.payout = computePayout(group[k], r.result);
    }
    size = 0;
  };
  for (std::size_t i = 0; i < n; ++i) {
    if (cases[i].grossFromNet) continue;
    group[size] = cases[i];
    searches[size] = NetSearch{};
    rows[size++] = i;
    if (size == kMaxLanes) flush();
  }
  if (size > 0) flush();
  SearchSideBySide(cases.first(n), results.first(n), rates);
}

bool RowWorker::read(const Chunk& chunk, const Chunk::Ref& r, Row& row) {
  RawRow& raw = row.raw;
  if (context_.input != Format::Csv || r.tooLong) raw.clear();  // the CSV parser starts its records
  raw.line = r.line;
  if (r.tooLong) {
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
    if (!read(chunk, chunk.records[k], row)) continue;
    check(row);
    if (++filled < kWindow && k + 1 < chunk.records.size()) continue;
    computeWindow(filled);
    for (std::size_t i = 0; i < filled; ++i) write(chunk, rows_[i]);
    filled = 0;
  }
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
  row.compute = !whole &&
                BuildCase(row.raw, context_.numbers, context_.names(), row.wageCase, row.id, row.errors) &&
                row.errors.empty();
}

void RowWorker::computeWindow(std::size_t rows) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < rows; ++i)
    if (rows_[i].compute) cases_[n++] = rows_[i].wageCase;
  ComputeRows(std::span(cases_).first(n), std::span(results_).first(n), context_.rates);
  n = 0;
  for (std::size_t i = 0; i < rows; ++i)
    if (rows_[i].compute) rows_[i].result = results_[n++];
}

void RowWorker::write(Chunk& chunk, Row& row) {
  const FieldNames& names = context_.names();
  const RawRow& raw = row.raw;
  std::vector<FieldError>& errors = row.errors;
  RowStatus status = RowStatus::Refused;
  const bool computed = row.compute;
  const RowResult& result = row.result;
  if (computed) {
    if (!AmountsShowable(result)) {
      errors.push_back({"", "an amount is not finite or too large to show (are the master data sound?)"});
    } else if (result.netToGross && !result.reachable) {
      status = RowStatus::Unreachable;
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
    if (context_.skipRefused) return;
    // The texts of a refused row as they were given, bytes that are no text escaped.
    const FieldValue& idValue = raw.values[kIdSlot];
    row.id.given = idValue.kind == ValueKind::Text || idValue.kind == ValueKind::Number;
    row.id.number = idValue.kind == ValueKind::Number;
    row.id.text = row.id.given ? Escaped(idValue.text, std::string_view::npos, true) : std::string();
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
