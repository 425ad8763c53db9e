// Running the batch on strings, and reading its CSV output back by column name.
#pragma once

#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "masterdata/engine_rates.h"
#include "support/temp_dir.h"

namespace zebri::batch::test {

struct BatchRun {
  std::string out;
  std::string err;
  int status = -1;
};

inline EngineRates ExampleRates() { return RatesOf(ParseMasterData(zebri::testing::kExampleStammDat)); }

inline BatchRun RunWith(const std::string& input, const BatchOptions& options,
                        const EngineRates& rates = ExampleRates()) {
  std::istringstream is(input);
  std::ostringstream os, es;
  BatchRun r;
  r.status = RunBatch(is, os, es, options, rates);
  r.out = os.str();
  r.err = es.str();
  return r;
}

// In the layout of old (--skip-refused): rows of computed cases only, no line, status or message.
inline BatchRun RunOn(const std::string& input, std::optional<Format> in = std::nullopt,
                      std::optional<Format> out = std::nullopt) {
  BatchOptions options;
  options.skipRefused = true;
  options.inputFormat = in;
  options.outputFormat = out;
  return RunWith(input, options);
}

// The fields of one CSV line of our own output (quoted fields as the writer writes them).
inline std::vector<std::string> SplitCsvLine(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

using CsvRow = std::map<std::string, std::string>;

// Output rows by column name (no quoted line ends in our output rows but the id's).
inline std::vector<CsvRow> ReadCsvOutput(const std::string& text) {
  std::istringstream is(text);
  std::string line;
  std::vector<CsvRow> rows;
  std::getline(is, line);
  const std::vector<std::string> header = SplitCsvLine(line);
  while (std::getline(is, line)) {
    const std::vector<std::string> fields = SplitCsvLine(line);
    CsvRow row;
    for (std::size_t i = 0; i < header.size() && i < fields.size(); ++i) row[header[i]] = fields[i];
    rows.push_back(row);
  }
  return rows;
}

}  // namespace zebri::batch::test
