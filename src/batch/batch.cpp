// The batch run: the format and the CSV header, then every record into chunks for the pipeline,
// and the exit status.
#include "batch/batch.h"

#include <sched.h>

#include <algorithm>
#include <ostream>
#include <thread>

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

int RunBatch(ByteSource& source, std::ostream& out, std::ostream& err, const BatchOptions& options,
             const EngineRates& rates) {
  RecordReader reader(source, true);
  const Format input = options.inputFormat ? *options.inputFormat : SniffFormat(reader);
  RunContext context{input, {}, {}, {}, rates, Escaped(options.inputName), options.skipRefused};
  const std::string& shownName = context.source;
  if (input == Format::Csv) {
    Record header;
    // Blank lines, and rows of empty cells as spreadsheets write them, come before the header.
    do {
      bool found = false;
      while (!found && reader.next(header)) found = header.tooLong || !IsBlank(header.text);
      std::vector<std::string> errors;
      if (!found) {
        if (reader.failed())
          err << fmt::format("lohn93: {}: line {}: the input could not be read further\n", shownName,
                             reader.lines() + 1);
        else err << fmt::format("lohn93: {}: line 1: the header row is missing\n", shownName);
        return kExitUnreadable;
      }
      if (!ReadCsvHeader(header, options.delimiter, options.strict, context.layout, errors)) {
        for (const std::string& e : errors)
          err << fmt::format("lohn93: {}: line {}: {}\n", shownName, header.line, e);
        return kExitUnreadable;
      }
    } while (context.layout.columns.namedColumns == 0);
  }
  reader.setCsv(input == Format::Csv, context.layout.delimiter);
  context.numbers = InputNumbers(options, input, context.layout);
  ResultLayout& result = context.result;
  result.format = options.outputFormat ? *options.outputFormat : input;
  ColumnChoice columns;
  columns.rowColumns = !options.skipRefused;
  // Rows of JSON Lines may or may not carry an id: CSV written from them always has the column.
  columns.idColumn = input != Format::Csv;
  if (input == Format::Csv) columns.textColumns = context.layout.columns.textColumns;
  // Keys of JSON lines that are no field go back into JSON lines; CSV has no column for them.
  context.keepUnknown = input == Format::Jsonl && !options.strict;
  columns.keptColumn = context.keepUnknown && result.format == Format::Jsonl;
  result.columns = OutputColumns(columns);
  result.language = options.header                                          ? *options.header
                    : input == Format::Csv && context.layout.columns.german ? HeaderLanguage::German
                                                                            : HeaderLanguage::English;
  result.delimiter = OutputDelimiter(options, input, context.layout);
  result.decimalComma = options.decimalComma ? *options.decimalComma : result.delimiter == ';';
  result.exact = options.exact;

  std::string header;
  AppendHeader(header, context.result);
  out << header;

  Progress progress(err, options.progress, options.outIsTerminal, options.inputSize);
  long computed = 0, refused = 0, unreachable = 0;
  bool written = false;
  {
    Pipeline pipeline(context, options.jobs, out, err, progress);
    Record r;
    while (!pipeline.failed() && reader.next(r)) {
      Chunk* chunk = &pipeline.current();
      Chunk::Ref ref{chunk->bytes.size(), r.text.size(), r.line, r.tooLong};
      chunk->bytes.append(r.text);
      chunk->records.push_back(ref);
      // Shown at once what may be followed by a long wait: a slow source, a line that does not end.
      if (chunk->records.size() >= kChunkRows || chunk->bytes.size() >= kChunkBytes || reader.waited() ||
          r.tooLong) {
        pipeline.submit(reader.position());
      }
    }
    pipeline.submit(reader.position());
    written = pipeline.finish();
    computed = pipeline.computed();
    refused = pipeline.refused();
    unreachable = pipeline.unreachable();
  }
  if (!written) {
    err << "lohn93: the output could not be written\n";
    return kExitUnreadable;
  }
  progress.finish(computed, refused, unreachable);
  if (reader.failed()) {
    err << fmt::format("lohn93: {}: line {}: the input could not be read further\n", shownName,
                       reader.lines() + 1);
    return kExitUnreadable;
  }
  return refused + unreachable > 0 ? kExitRowsRejected : kExitOk;
}

int RunBatch(std::istream& in, std::ostream& out, std::ostream& err, const BatchOptions& options,
             const EngineRates& rates) {
  StreamSource source(in);
  return RunBatch(source, out, err, options, rates);
}

int AvailableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace zebri::batch
