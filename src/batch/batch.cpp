// The batch run: reader, validation, the engine and the writer; rows go in chunks to the jobs
// and come out in input order.
#include "batch/batch.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <istream>
#include <iterator>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>
#include <simdjson.h>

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

// Rows and bytes of a chunk: enough work to share out, little enough to keep memory small.
constexpr std::size_t kChunkRows = 2048;
constexpr std::size_t kChunkBytes = std::size_t{1} << 19;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

bool IsBlank(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

Format SniffFormat(RecordReader& reader) {
  Record r;
  while (reader.Next(r)) {
    if (!r.tooLong && IsBlank(r.text)) continue;
    reader.Unread();
    return !r.tooLong && r.text[r.text.find_first_not_of(" \t")] == '{' ? Format::Jsonl : Format::Csv;
  }
  return Format::Csv;
}

class StreamSource : public ByteSource {
 public:
  explicit StreamSource(std::istream& in) : in_(in) {}
  std::size_t Read(char* buffer, std::size_t n) override {
    in_.read(buffer, static_cast<std::streamsize>(n));
    const auto got = static_cast<std::size_t>(in_.gcount());
    if (got == 0) failed_ = in_.bad();
    return got;
  }
  bool failed() const override { return failed_; }

 private:
  std::istream& in_;
  bool failed_ = false;
};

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
  bool done = false;

  void Clear() {
    bytes.clear();
    records.clear();
    out.clear();
    err.clear();
    computed = refused = 0;
    done = false;
  }
};

// What every row of a run shares.
struct RunContext {
  Format input;
  CsvLayout layout;
  ResultLayout result;
  bool decimalComma;
  const EngineRates& rates;
};

// Parses, validates, computes and writes the rows of chunks; one per thread.
class RowWorker {
 public:
  explicit RowWorker(const RunContext& context) : context_(context), csv_(context.layout) {}

  void Process(Chunk& chunk) {
    for (const Chunk::Ref& r : chunk.records) {
      row_.Clear();
      row_.line = r.line;
      if (r.tooLong) {
        row_.errors.push_back({"", fmt::format("longer than {} bytes (is a line end missing?)", kMaxRecord)});
      } else {
        const std::string_view text(chunk.bytes.data() + r.offset, r.size);
        if (!(context_.input == Format::Csv ? csv_.Parse(text, row_) : json_.Parse(text, row_))) continue;
      }
      Row(chunk);
    }
  }

 private:
  void Row(Chunk& chunk) {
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
      if (e.field.empty())
        fmt::format_to(std::back_inserter(chunk.err), "line {}: {}\n", row_.line, e.message);
      else fmt::format_to(std::back_inserter(chunk.err), "line {}: {}: {}\n", row_.line, e.field, e.message);
    }
  }

  const RunContext& context_;
  CsvRowParser csv_;
  JsonRowParser json_;
  RawRow row_;
  std::vector<FieldError> errors_;
  WageCase case_;
  RowId id_;
};

// The progress line on a terminal and the summary after it.
class Progress {
 public:
  Progress(std::ostream& err, const BatchOptions& options)
      : err_(err),
        enabled_(options.progress),
        outIsTerminal_(options.outIsTerminal),
        size_(options.inputSize) {}

  void Update(long rows, long long position) {
    if (!enabled_) return;
    const auto now = Clock::now();
    if (drawn_ && now - lastDraw_ < kProgressInterval) return;
    lastDraw_ = now;
    drawn_ = true;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    std::string line =
        fmt::format("\r\x1b[Klohn93: {} rows, {:.0f} rows/s", rows, seconds > 0 ? rows / seconds : 0.0);
    if (size_ > 0)
      fmt::format_to(std::back_inserter(line), ", {} %", std::min<long long>(100, position * 100 / size_));
    err_ << line << std::flush;
    shown_ = true;
  }
  // Before text on the terminal.
  void ClearForErr() { Clear(); }
  void ClearForOut() {
    if (outIsTerminal_) Clear();
  }
  void Finish(long computed, long refused) {
    if (!enabled_) return;
    Clear();
    err_ << fmt::format("lohn93: {} {} computed, {} {} refused\n", computed, computed == 1 ? "row" : "rows",
                        refused, refused == 1 ? "row" : "rows")
         << std::flush;
  }

 private:
  using Clock = std::chrono::steady_clock;
  void Clear() {
    if (!shown_) return;
    err_ << "\r\x1b[K";
    shown_ = false;
  }

  std::ostream& err_;
  bool enabled_;
  bool outIsTerminal_;
  long long size_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point lastDraw_;
  bool drawn_ = false;  // once: the first line comes with the first rows
  bool shown_ = false;
};

// Chunks go to the workers in input order and their results are written in the same order,
// so the output is the same for every number of jobs. Whichever thread finishes the chunk at the
// front writes it and those done behind it, so results show as soon as they can. With one job
// the rows are computed on the calling thread.
class Pipeline {
 public:
  Pipeline(const RunContext& context, int jobs, std::ostream& out, std::ostream& err, Progress& progress)
      : context_(context),
        out_(out),
        err_(err),
        progress_(progress),
        maxInFlight_(2 * static_cast<std::size_t>(jobs) + 2) {
    if (jobs <= 1) {
      inline_.emplace(context_);
      return;
    }
    for (int i = 0; i < jobs; ++i) threads_.emplace_back([this] { Work(); });
  }

  ~Pipeline() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  // The chunk to fill next.
  Chunk& current() {
    if (!current_) {
      std::lock_guard lock(mutex_);
      if (!spare_.empty()) {
        current_ = std::move(spare_.back());
        spare_.pop_back();
        current_->Clear();
      } else {
        current_ = std::make_unique<Chunk>();
      }
    }
    return *current_;
  }

  // Hands the current chunk on; waits while too many are under way.
  void Submit(long long inputEnd) {
    if (!current_ || current_->records.empty()) return;
    current_->inputEnd = inputEnd;
    current_->bytes.append(kJsonPadding, ' ');
    Chunk* chunk = current_.get();
    {
      std::unique_lock lock(mutex_);
      inFlight_.push_back(std::move(current_));
      if (!inline_) {
        queue_.push_back(chunk);
        work_.notify_one();
        written_.wait(lock, [this] { return inFlight_.size() <= maxInFlight_; });
      }
    }
    if (inline_) {
      inline_->Process(*chunk);
      Done(*chunk);
    }
  }

  // Waits until every chunk is written; false when the output failed.
  bool Finish() {
    std::unique_lock lock(mutex_);
    written_.wait(lock, [this] { return inFlight_.empty() && !writing_; });
    lock.unlock();
    out_.flush();
    return !failed_ && out_;
  }

  bool failed() const { return failed_; }
  long computed() const { return computed_; }
  long refused() const { return refused_; }

 private:
  void Work() {
    RowWorker worker(context_);
    for (;;) {
      Chunk* chunk = nullptr;
      {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        chunk = queue_.front();
        queue_.pop_front();
      }
      worker.Process(*chunk);
      Done(*chunk);
    }
  }

  // Marks the chunk done and writes what can be written; one thread writes at a time, and it
  // looks again for finished chunks after each.
  void Done(Chunk& chunk) {
    std::unique_lock lock(mutex_);
    chunk.done = true;
    if (writing_) return;
    writing_ = true;
    while (!inFlight_.empty() && inFlight_.front()->done) {
      std::unique_ptr<Chunk> front = std::move(inFlight_.front());
      inFlight_.pop_front();
      lock.unlock();
      Write(*front);
      lock.lock();
      spare_.push_back(std::move(front));
      written_.notify_all();
    }
    writing_ = false;
    written_.notify_all();
  }

  void Write(const Chunk& chunk) {
    if (!chunk.out.empty() && !failed_) {
      progress_.ClearForOut();
      out_.write(chunk.out.data(), static_cast<std::streamsize>(chunk.out.size()));
      if (!out_) failed_ = true;
    }
    if (!chunk.err.empty()) {
      progress_.ClearForErr();
      err_.write(chunk.err.data(), static_cast<std::streamsize>(chunk.err.size()));
      err_.flush();
    }
    computed_ += chunk.computed;
    refused_ += chunk.refused;
    progress_.Update(computed_ + refused_, chunk.inputEnd);
  }

  const RunContext& context_;
  std::ostream& out_;
  std::ostream& err_;
  Progress& progress_;
  std::size_t maxInFlight_;
  std::optional<RowWorker> inline_;
  std::vector<std::thread> threads_;
  std::unique_ptr<Chunk> current_;  // filled by the reading thread only

  std::mutex mutex_;  // guards what follows
  std::condition_variable work_, written_;
  std::deque<Chunk*> queue_;                     // waiting for a worker
  std::deque<std::unique_ptr<Chunk>> inFlight_;  // submitted, not yet written
  std::vector<std::unique_ptr<Chunk>> spare_;    // written, to be filled again
  bool stopping_ = false;
  bool writing_ = false;

  // Written by the writing thread only.
  std::atomic<bool> failed_ = false;
  long computed_ = 0;
  long refused_ = 0;
};

char OutputDelimiter(const BatchOptions& options, Format input, const CsvLayout& layout) {
  if (options.delimiter) return options.delimiter;
  if (input == Format::Csv && layout.delimiter != ',') return layout.delimiter;
  return options.decimalComma ? ';' : ',';
}

double JsonNumber(simdjson::dom::object obj, const char* key, bool required) {
  simdjson::dom::element value;
  if (obj.at_key(key).get(value)) {
    if (required) throw std::runtime_error(fmt::format("{} is missing", key));
    return 0;
  }
  double number = 0;
  if (!value.is_number() || value.get_double().get(number))
    throw std::runtime_error(fmt::format("{} is not a number", key));
  return number;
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

int RunBatch(ByteSource& source, std::ostream& out, std::ostream& err, const BatchOptions& options,
             const EngineRates& rates) {
  RecordReader reader(source, true);
  const Format input = options.inputFormat ? *options.inputFormat : SniffFormat(reader);
  RunContext context{input, {}, {}, options.decimalComma, rates};
  if (input == Format::Csv) {
    Record header;
    bool found = false;
    while (!found && reader.Next(header)) found = header.tooLong || !IsBlank(header.text);
    std::vector<std::string> errors;
    if (!found) {
      if (reader.failed())
        err << fmt::format("line {}: the input could not be read further\n", reader.lines() + 1);
      else err << "line 1: the header row is missing\n";
      return kExitUnreadable;
    }
    if (!ReadCsvHeader(header, options.delimiter, context.layout, errors)) {
      for (const std::string& e : errors) err << fmt::format("line {}: {}\n", header.line, e);
      return kExitUnreadable;
    }
  }
  reader.SetCsv(input == Format::Csv, context.layout.delimiter);
  context.result.format = options.outputFormat ? *options.outputFormat : input;
  // Rows of JSON Lines may or may not carry an id: CSV written from them always has the column.
  context.result.withIdColumn = input == Format::Csv ? context.layout.idColumn : true;
  context.result.delimiter = OutputDelimiter(options, input, context.layout);
  context.result.decimalComma = options.decimalComma;
  context.result.exact = options.exact;

  std::string header;
  AppendHeader(header, context.result);
  out << header;

  Progress progress(err, options);
  long computed = 0, refused = 0;
  bool written = false;
  {
    Pipeline pipeline(context, options.jobs, out, err, progress);
    Record r;
    while (!pipeline.failed() && reader.Next(r)) {
      Chunk* chunk = &pipeline.current();
      Chunk::Ref ref{chunk->bytes.size(), r.text.size(), r.line, r.tooLong};
      chunk->bytes.append(r.text);
      chunk->records.push_back(ref);
      // Shown at once what may be followed by a long wait: a slow source, a line that does not end.
      if (chunk->records.size() >= kChunkRows || chunk->bytes.size() >= kChunkBytes || reader.waited() ||
          r.tooLong) {
        pipeline.Submit(reader.position());
      }
    }
    pipeline.Submit(reader.position());
    written = pipeline.Finish();
    computed = pipeline.computed();
    refused = pipeline.refused();
  }
  if (!written) {
    err << "the output could not be written\n";
    return kExitUnreadable;
  }
  if (reader.failed()) {
    progress.Finish(computed, refused);
    err << fmt::format("line {}: the input could not be read further\n", reader.lines() + 1);
    return kExitUnreadable;
  }
  progress.Finish(computed, refused);
  return refused > 0 ? kExitRowsRejected : kExitOk;
}

int RunBatch(std::istream& in, std::ostream& out, std::ostream& err, const BatchOptions& options,
             const EngineRates& rates) {
  StreamSource source(in);
  return RunBatch(source, out, err, options, rates);
}

std::size_t FdSource::Read(char* buffer, std::size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, n);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    failed_ = true;
    return 0;
  }
}

int AvailableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

MasterData LoadStammFile(const std::string& fileName) { return ReadMasterDataFile(ResolveName(fileName)); }

MasterData MasterDataFromJson(std::string_view text) {
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (const auto e = parser.parse(simdjson::padded_string(text)).get(root))
    throw std::runtime_error(fmt::format("not valid JSON: {}", simdjson::error_message(e)));
  simdjson::dom::object j;
  if (root.get_object().get(j)) throw std::runtime_error("the master data must be one JSON object");
  static constexpr std::string_view kKeys[] = {"funds",           "churchTaxRate",       "flatChurchTaxRate",
                                               "chamberLevyRate", "chamberLevyMinGross", "chamberLevyMax",
                                               "printerType",     "monitorType"};
  std::vector<std::string_view> seen;
  for (const auto [key, value] : j) {
    if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys))
      throw std::runtime_error(fmt::format("unknown field \"{}\"", Shown(key)));
    if (std::find(seen.begin(), seen.end(), key) != seen.end())
      throw std::runtime_error(fmt::format("{} given twice", key));
    seen.push_back(key);
  }
  MasterData m;
  simdjson::dom::array funds;
  if (j.at_key("funds").get_array().get(funds) || funds.size() > m.funds.size())
    throw std::runtime_error("funds must be an array of at most 5 {name, rate} objects");
  std::size_t i = 0;
  for (const simdjson::dom::element f : funds) {
    simdjson::dom::object fund;
    if (f.get_object().get(fund)) throw std::runtime_error("funds must hold {name, rate} objects");
    for (const auto [key, value] : fund)
      if (key != "name" && key != "rate")
        throw std::runtime_error(fmt::format("funds[{}]: unknown field \"{}\"", i, Shown(key)));
    simdjson::dom::element name;
    if (!fund.at_key("name").get(name)) {
      std::string_view text;
      if (name.get_string().get(text))
        throw std::runtime_error(fmt::format("funds[{}]: name is not a text", i));
      m.funds[i].name = std::string(text);
    }
    m.funds[i].rate = JsonNumber(fund, "rate", true);
    ++i;
  }
  m.churchTaxRate = JsonNumber(j, "churchTaxRate", true);
  m.flatChurchTaxRate = JsonNumber(j, "flatChurchTaxRate", false);
  m.chamberLevyRate = JsonNumber(j, "chamberLevyRate", true);
  m.chamberLevyMinGross = JsonNumber(j, "chamberLevyMinGross", true);
  m.chamberLevyMax = JsonNumber(j, "chamberLevyMax", true);
  m.printerType = JsonNumber(j, "printerType", false);
  m.monitorType = JsonNumber(j, "monitorType", false);
  if (const auto fault = FindMasterDataFault(m)) throw std::runtime_error(DescribeMasterDataFault(*fault));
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
