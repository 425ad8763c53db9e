// The batch run: reader, validation, the engine and the writer, one row at a time.
#include "batch/batch.h"

#include <ostream>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "batch/input.h"
#include "engine/engine.h"
#include "masterdata/engine_rates.h"
#include "platform/files.h"
#include "platform/run_error.h"

namespace zebri::batch {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  s = s.substr(s.size() - suffix.size());
  for (std::size_t i = 0; i < s.size(); ++i)
    if (Lower(s[i]) != suffix[i]) return false;
  return true;
}

Format SniffFormat(LineReader& lines) {
  std::string_view line;
  while (lines.Next(line)) {
    const std::size_t first = line.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) continue;
    lines.Unread();
    return line[first] == '{' ? Format::Jsonl : Format::Csv;
  }
  return Format::Csv;
}

// Validates, computes and writes each row the reader delivers.
class BatchSink : public RowSink {
 public:
  BatchSink(std::ostream& out, std::ostream& err, Format outputFormat, bool csvInput,
            const EngineRates& rates)
      : out_(out), err_(err), outputFormat_(outputFormat), csvInput_(csvInput), rates_(rates) {}

  void Start(bool idColumn) override {
    // Rows of JSON Lines may or may not carry an id: CSV written from them always has the column.
    writer_.emplace(out_, outputFormat_, csvInput_ ? idColumn : true);
    writer_->WriteHeader();
  }

  void Row(RawRow& row) override {
    errors_.assign(row.errors.begin(), row.errors.end());
    if (BuildCase(row, case_, id_, errors_) && errors_.empty()) {
      writer_->WriteRow(id_, ComputeRow(case_, rates_));
      return;
    }
    ++rejected_;
    for (const FieldError& e : errors_) {
      if (e.field.empty()) err_ << fmt::format("line {}: {}\n", row.line, e.message);
      else err_ << fmt::format("line {}: {}: {}\n", row.line, e.field, e.message);
    }
  }

  long rejected() const { return rejected_; }
  bool Finish() { return !writer_ || writer_->Flush(); }

 private:
  std::ostream& out_;
  std::ostream& err_;
  Format outputFormat_;
  bool csvInput_;
  const EngineRates& rates_;
  std::optional<ResultWriter> writer_;
  std::vector<FieldError> errors_;
  WageCase case_;
  RowId id_;
  long rejected_ = 0;
};

double JsonNumber(const nlohmann::json& obj, const char* key, bool required) {
  const auto it = obj.find(key);
  if (it == obj.end()) {
    if (required) throw std::runtime_error(fmt::format("{} is missing", key));
    return 0;
  }
  if (!it->is_number()) throw std::runtime_error(fmt::format("{} is not a number", key));
  return it->get<double>();
}

}  // namespace

std::optional<Format> FormatOfName(std::string_view fileName) {
  if (EndsWithNoCase(fileName, ".csv")) return Format::Csv;
  if (EndsWithNoCase(fileName, ".jsonl") || EndsWithNoCase(fileName, ".ndjson")) return Format::Jsonl;
  return std::nullopt;
}

std::optional<Format> FormatOfWord(std::string_view word) {
  if (word == "csv") return Format::Csv;
  if (word == "jsonl") return Format::Jsonl;
  return std::nullopt;
}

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

int RunBatch(std::istream& in, std::ostream& out, std::ostream& err, std::optional<Format> inputFormat,
             std::optional<Format> outputFormat, const EngineRates& rates) {
  LineReader lines(in);
  const Format input = inputFormat ? *inputFormat : SniffFormat(lines);
  BatchSink sink(out, err, outputFormat ? *outputFormat : input, input == Format::Csv, rates);
  const bool readable = input == Format::Csv ? ReadCsv(lines, sink, err) : ReadJsonLines(lines, sink, err);
  if (!sink.Finish()) {
    err << "the output could not be written\n";
    return kExitUnreadable;
  }
  if (!readable) return kExitUnreadable;
  return sink.rejected() > 0 ? kExitRowsRejected : kExitOk;
}

MasterData LoadStammFile(const std::string& fileName) { return ReadMasterDataFile(ResolveName(fileName)); }

MasterData MasterDataFromJson(std::string_view text) {
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) { throw std::runtime_error(e.what()); }
  if (!j.is_object()) throw std::runtime_error("the master data must be one JSON object");
  static constexpr const char* kKeys[] = {"funds",           "churchTaxRate",       "flatChurchTaxRate",
                                          "chamberLevyRate", "chamberLevyMinGross", "chamberLevyMax",
                                          "printerType",     "monitorType"};
  for (const auto& [key, value] : j.items()) {
    bool known = false;
    for (const char* k : kKeys) known = known || key == k;
    if (!known) throw std::runtime_error(fmt::format("unknown field \"{}\"", key));
  }
  MasterData m;
  const auto funds = j.find("funds");
  if (funds == j.end() || !funds->is_array() || funds->size() > m.funds.size())
    throw std::runtime_error("funds must be an array of at most 5 {name, rate} objects");
  for (std::size_t i = 0; i < funds->size(); ++i) {
    const nlohmann::json& f = (*funds)[i];
    if (!f.is_object()) throw std::runtime_error("funds must hold {name, rate} objects");
    for (const auto& [key, value] : f.items())
      if (key != "name" && key != "rate")
        throw std::runtime_error(fmt::format("funds[{}]: unknown field \"{}\"", i, key));
    const auto name = f.find("name");
    if (name != f.end()) {
      if (!name->is_string()) throw std::runtime_error(fmt::format("funds[{}]: name is not a text", i));
      m.funds[i].name = name->get<std::string>();
    }
    m.funds[i].rate = JsonNumber(f, "rate", true);
  }
  m.churchTaxRate = JsonNumber(j, "churchTaxRate", true);
  m.flatChurchTaxRate = JsonNumber(j, "flatChurchTaxRate", false);
  m.chamberLevyRate = JsonNumber(j, "chamberLevyRate", true);
  m.chamberLevyMinGross = JsonNumber(j, "chamberLevyMinGross", true);
  m.chamberLevyMax = JsonNumber(j, "chamberLevyMax", true);
  m.printerType = JsonNumber(j, "printerType", false);
  m.monitorType = JsonNumber(j, "monitorType", false);
  return m;
}

std::string DescribeRunError(int code) {
  switch (code) {
    case errc::FileNotFound: return "file not found";
    case errc::PastEndOfFile: return "fewer than the 17 items of the master data";
    case errc::WriteProtected: return "no permission to read it";
    case errc::DriveNotReady: return "device not there";
    case errc::DiskMediaError: return "input/output error";
    default: return fmt::format("read error (code {})", code);
  }
}

}  // namespace zebri::batch
