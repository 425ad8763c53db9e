// The batch run: the format and the CSV header, then every record into chunks for the pipeline,
// and the exit status.
#include "batch/batch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>

#include <fmt/format.h>

#include "batch/pipeline.h"

namespace zebri::batch {

namespace {

// Rows and bytes of a chunk: enough work to share out, little enough to keep memory small.
constexpr std::size_t kChunkRows = 2048;
constexpr std::size_t kChunkBytes = std::size_t{1} << 19;

bool IsBlank(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

Format SniffFormat(RecordReader& reader) {
  Record r;
  while (reader.next(r)) {
    if (!r.tooLong && IsBlank(r.text)) continue;
    reader.unread();
    return !r.tooLong && r.text[r.text.find_first_not_of(" \t")] == '{' ? Format::Jsonl : Format::Csv;
  }
  return Format::Csv;
}

char OutputDelimiter(const BatchOptions& options, Format input, const CsvLayout& layout) {
  if (options.delimiter) return options.delimiter;
  if (input == Format::Csv && layout.delimiter != ',') return layout.delimiter;
  return options.decimalComma.value_or(false) ? ';' : ',';
}

// The input's decimal mark: the option's, else a comma where ';' separates the fields.
NumberStyle InputNumbers(const BatchOptions& options, Format input, const CsvLayout& layout) {
  if (options.decimalComma) return {*options.decimalComma ? ',' : '.', NumberStyle::Reason::Option};
  if (input == Format::Csv && layout.delimiter == ';') return {',', NumberStyle::Reason::Semicolon};
  return {};
}

}  // namespace

namespace {

// The columns as the output names them: what must agree between the inputs of one output.
// The keys a JSON line brings along count for none: the first input decides whether they are written.
bool SameColumns(const std::vector<OutputColumn>& a, const std::vector<OutputColumn>& b) {
  std::vector<const OutputColumn*> x, y;
  for (const OutputColumn& c : a)
    if (c.source != ColumnSource::Kept) x.push_back(&c);
  for (const OutputColumn& c : b)
    if (c.source != ColumnSource::Kept) y.push_back(&c);
  return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const OutputColumn* p, const OutputColumn* q) {
    return p->english == q->english && p->german == q->german && p->source == q->source &&
           p->copied == q->copied;
  });
}

// One input of the run: its encoding decoded, its format and CSV header read.
class InputRun {
 public:
  InputRun(const BatchInput& input, const BatchOptions& options, const EngineRates& rates)
      : decoded_(input.source, input.utf8 ? std::optional<Encoding>() : options.encoding),
        reader_(decoded_, true),
        context_{Format::Csv, {}, {}, {}, rates, Escaped(input.name), options.skipRefused},
        format_(input.format),
        delimiter_(input.delimiter ? input.delimiter : options.delimiter) {}

  // The format and the CSV header; false, the reasons on err, when the input has no header.
  bool start(const BatchOptions& options, std::ostream& err) {
    const Format input = format_ ? *format_ : SniffFormat(reader_);
    context_.input = input;
    const std::string& shownName = context_.source;
    if (input == Format::Csv) {
      Record header;
      // Blank lines, and rows of empty cells as spreadsheets write them, come before the header.
      do {
        bool found = false;
        while (!found && reader_.next(header)) found = header.tooLong || !IsBlank(header.text);
        std::vector<std::string> errors;
        if (!found) {
          if (reader_.failed())
            err << fmt::format("lohn93: {}: line {}: the input could not be read further\n", shownName,
                               reader_.lines() + 1);
          else err << fmt::format("lohn93: {}: line 1: the header row is missing\n", shownName);
          return false;
        }
        if (!ReadCsvHeader(header, delimiter_, options.strict, context_.layout, errors)) {
          for (const std::string& e : errors)
            err << fmt::format("lohn93: {}: line {}: {}\n", shownName, header.line, e);
          return false;
        }
      } while (context_.layout.columns.namedColumns == 0);
    }
    reader_.setCsv(input == Format::Csv, context_.layout.delimiter);
    context_.numbers = InputNumbers(options, input, context_.layout);
    // Keys of JSON lines that are no field go back into JSON lines; CSV has no column for them.
    context_.keepUnknown = input == Format::Jsonl && !options.strict;
    return true;
  }

  // How its rows are written when it gives the output its form.
  // output: the format the output already has (that of the first input), if any.
  ResultLayout layout(const BatchOptions& options, bool fileColumn, std::optional<Format> output) const {
    const Format input = context_.input;
    ResultLayout result;
    result.format = output ? *output : options.outputFormat ? *options.outputFormat : input;
    ColumnChoice columns;
    columns.fileColumn = fileColumn;
    columns.rowColumns = !options.skipRefused;
    // Rows of JSON Lines may or may not carry an id: CSV written from them always has the column.
    columns.idColumn = input != Format::Csv;
    if (input == Format::Csv) columns.textColumns = context_.layout.columns.textColumns;
    columns.keptColumn = context_.keepUnknown && result.format == Format::Jsonl;
    result.columns = OutputColumns(columns);
    result.language = options.header                                           ? *options.header
                      : input == Format::Csv && context_.layout.columns.german ? HeaderLanguage::German
                                                                               : HeaderLanguage::English;
    result.delimiter = OutputDelimiter(options, input, context_.layout);
    result.decimalComma = options.decimalComma ? *options.decimalComma : result.delimiter == ';';
    result.exact = options.exact;
    return result;
  }

  // Every record into chunks of the pipeline; the bytes read of the input.
  long long feed(Pipeline& pipeline) {
    // Before the input keeps us waiting, the records read so far are computed and written.
    reader_.setBeforeWait([&] { pipeline.submit(decoded_.rawPosition(reader_.position())); });
    Record r;
    while (!pipeline.failed() && reader_.next(r)) {
      Chunk* chunk = &pipeline.current();
      Chunk::Ref ref{chunk->bytes.size(), r.text.size(), r.line, r.tooLong};
      chunk->bytes.append(r.text);
      chunk->records.push_back(ref);
      // Shown at once what may be followed by a long wait: a line that does not end.
      if (chunk->records.size() >= kChunkRows || chunk->bytes.size() >= kChunkBytes || r.tooLong)
        pipeline.submit(decoded_.rawPosition(reader_.position()));
    }
    reader_.setBeforeWait({});
    const long long end = decoded_.rawPosition(reader_.position());
    pipeline.submit(end);
    return end;
  }

  RunContext& context() { return context_; }
  bool hadByteOrderMark() const { return decoded_.hadByteOrderMark(); }
  const RecordReader& reader() const { return reader_; }

 private:
  DecodingSource decoded_;
  RecordReader reader_;
  RunContext context_;
  std::optional<Format> format_;
  char delimiter_;
};

}  // namespace

int RunBatch(const std::vector<BatchInput>& inputs, std::ostream& out, std::ostream& err,
             const BatchOptions& options, const EngineRates& rates) {
  const bool fileColumn = inputs.size() > 1;
  std::optional<ResultLayout> result;  // from the first input that has a header
  Progress progress(err, options.progress, options.outIsTerminal, options.inputSize);
  long computed = 0, refused = 0, unreachable = 0;
  long long position = 0;
  bool unreadable = false;
  for (const BatchInput& input : inputs) {
    InputRun run(input, options, rates);
    if (!run.start(options, err)) {
      progress.clearForErr();
      unreadable = true;
      continue;
    }
    const ResultLayout layout =
        run.layout(options, fileColumn, result ? std::optional<Format>(result->format) : std::nullopt);
    if (!result) {
      result = layout;
      // A spreadsheet takes CSV for UTF-8 by the byte order mark that the input had.
      std::string header = run.hadByteOrderMark() && result->format == Format::Csv ? "\xEF\xBB\xBF" : "";
      AppendHeader(header, *result);
      out << header << std::flush;
      if (!out) {
        err << fmt::format("lohn93: {}: {}\n", options.outputName, std::strerror(errno ? errno : EIO));
        return kExitUnreadable;
      }
    } else if (!SameColumns(layout.columns, result->columns)) {
      progress.clearForErr();
      err << fmt::format("lohn93: {}: its columns are not those of the first input; it is left out\n",
                         run.context().source);
      unreadable = true;
      continue;
    }
    // The form of the output is the first input's.
    run.context().result = *result;
    progress.startInput(computed + refused + unreachable, position);
    bool written = false;
    int outError = 0;
    {
      Pipeline pipeline(run.context(), options.jobs, out, err, progress);
      position += run.feed(pipeline);
      written = pipeline.finish();
      outError = pipeline.error();
      computed += pipeline.computed();
      refused += pipeline.refused();
      unreachable += pipeline.unreachable();
    }
    if (!written) {
      progress.clearForErr();
      err << fmt::format("lohn93: {}: {}\n", options.outputName, std::strerror(outError ? outError : EIO));
      return kExitUnreadable;
    }
    if (run.reader().failed()) {
      progress.clearForErr();
      err << fmt::format("lohn93: {}: line {}: the input could not be read further\n", run.context().source,
                         run.reader().lines() + 1);
      unreadable = true;
    }
  }
  if (result) progress.finish(computed, refused, unreachable);
  if (unreadable) return kExitUnreadable;
  return refused + unreachable > 0 ? kExitRowsRejected : kExitOk;
}

int RunBatch(ByteSource& source, std::ostream& out, std::ostream& err, const BatchOptions& options,
             const EngineRates& rates) {
  return RunBatch({BatchInput{source, options.inputName, options.inputFormat}}, out, err, options, rates);
}

int RunBatch(std::istream& in, std::ostream& out, std::ostream& err, const BatchOptions& options,
             const EngineRates& rates) {
  StreamSource source(in);
  return RunBatch(source, out, err, options, rates);
}

}  // namespace zebri::batch
