// Nanoseconds a row of lohn93's reading and checks alone, on the rows of bench_batch: the input
// split into records, each record parsed into its values and the wage case built from them; the
// records also through the general parsers alone.
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>

#include "batch/input.h"
#include "batch_cases.h"

namespace {

using namespace zebri;
using namespace zebri::batch;

void Measure(const char* what, int rows, bool jsonl, bool plain) {
  const std::string input = bench::BatchCases(rows, jsonl, jsonl ? "false" : "0");
  std::istringstream in(input);
  StreamSource source(in);
  const auto start = std::chrono::steady_clock::now();
  RecordReader reader(source, !jsonl);
  CsvLayout layout;
  std::vector<std::string> errors;
  Record r;
  if (!jsonl) {
    reader.next(r);
    ReadCsvHeader(r, ',', false, layout, errors);
    reader.setCsv(true, layout.delimiter);
  }
  CsvRowParser csv(layout);
  JsonRowParser json(true);
  csv.setPlain(plain);
  json.setPlain(plain);
  // The records go into a buffer with the JSON reader's padding behind them, as into a chunk.
  std::string bytes;
  RawRow row;
  WageCase wageCase;
  RowId id;
  std::vector<FieldError> fieldErrors;
  long built = 0;
  while (reader.next(r)) {
    bytes.assign(r.text);
    bytes.append(kJsonPadding, ' ');
    const std::string_view text(bytes.data(), r.text.size());
    if (jsonl) row.clear();
    if (!(jsonl ? json.parse(text, row) : csv.parse(text, row))) continue;
    fieldErrors.clear();
    const FieldNames& names = jsonl ? DefaultFieldNames() : layout.columns.names;
    built += BuildCase(row, NumberStyle{}, names, wageCase, id, fieldErrors) ? 1 : 0;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-44s %8d rows  %6.1f ns a row  (%ld built)\n", what, rows, seconds * 1e9 / rows, built);
}

}  // namespace

// Argument: csv or jsonl for that input alone.
int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  for (int round = 0; round < 2; ++round) {
    if (only != "jsonl") {
      Measure("CSV, plain values read in one pass", 1000000, false, true);
      Measure("CSV, records through the general parser", 1000000, false, false);
    }
    if (only != "csv") {
      Measure("JSON Lines, plain lines read by hand", 300000, true, true);
      Measure("JSON Lines, lines through the general reader", 300000, true, false);
    }
  }
  return 0;
}
