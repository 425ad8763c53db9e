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
    if (context_.input != Format::Csv || r.tooLong) row_.clear();  // the CSV parser starts its records
    row_.line = r.line;
    if (r.tooLong) {
      row_.errors.push_back({"", fmt::format("longer than {} bytes (is a line end missing?)", kMaxRecord)});
    } else {
      const std::string_view text(chunk.bytes.data() + r.offset, r.size);
      const bool any = context_.cells                  ? PlaceCells(context_.layout.columns, text, row_)
                       : context_.input == Format::Csv ? csv_.parse(text, row_)
                                                       : json_.parse(text, row_);
      if (!any) continue;
    }
    row(chunk);
  }
}

void RowWorker::row(Chunk& chunk) {
  errors_.assign(row_.errors.begin(), row_.errors.end());
  const FieldNames& names = context_.names();
  // A row the reader could not take apart has no values to check.
  const bool whole =
      std::any_of(errors_.begin(), errors_.end(), [](const FieldError& e) { return e.field.empty(); });
  RowStatus status = RowStatus::Refused;
  bool computed = false;
  if (!whole && BuildCase(row_, context_.numbers, names, case_, id_, errors_) && errors_.empty()) {
    result_ = ComputeRow(case_, context_.rates);
    computed = true;
    if (!AmountsShowable(result_)) {
      errors_.push_back({"", "an amount is not finite or too large to show (are the master data sound?)"});
    } else if (result_.netToGross && !result_.reachable) {
      status = RowStatus::Unreachable;
      const std::size_t wage = IndexOf(CaseField::GrossWage);
      errors_.push_back({names.fields[wage], fmt::format("no gross wage gives the net wage {}",
                                                         Shown(TrimmedBlanks(row_.values[wage].text)))});
    } else {
      status = RowStatus::Ok;
    }
  }
  RowOutput out;
  out.status = status;
  out.line = row_.line;
  out.file = context_.source;
  if (status == RowStatus::Ok) {
    ++chunk.computed;
    out.id = &id_;
    out.copied = &row_.copied;
    out.result = &result_;
  } else {
    ++(status == RowStatus::Unreachable ? chunk.unreachable : chunk.refused);
    message_.clear();
    for (const FieldError& e : errors_) {
      if (e.field.empty()) {
        fmt::format_to(std::back_inserter(chunk.err), "lohn93: {}: line {}: {}\n", context_.source, row_.line,
                       e.message);
      } else {
        fmt::format_to(std::back_inserter(chunk.err), "lohn93: {}: line {}: {}: {}\n", context_.source,
                       row_.line, e.field, e.message);
      }
      if (!message_.empty()) message_ += "; ";
      if (!e.field.empty()) message_.append(e.field).append(": ");
      message_ += e.message;
    }
    if (context_.skipRefused) return;
    // The texts of a refused row as they were given, bytes that are no text escaped.
    const FieldValue& idValue = row_.values[kIdSlot];
    id_.given = idValue.kind == ValueKind::Text || idValue.kind == ValueKind::Number;
    id_.number = idValue.kind == ValueKind::Number;
    id_.text = id_.given ? Escaped(idValue.text, std::string_view::npos, true) : std::string();
    shownCopied_.resize(row_.copied.size());
    for (std::size_t k = 0; k < row_.copied.size(); ++k)
      shownCopied_[k] = Escaped(row_.copied[k], std::string_view::npos, true);
    out.id = &id_;
    out.copied = &shownCopied_;
    out.result = computed ? &result_ : nullptr;
    out.message = message_;
  }
  FillCells(context_.result.columns, out, cells_);
  AppendRow(chunk.out, context_.result, cells_);
}

}  // namespace zebri::batch
