// Result rows as CSV or JSON Lines, buffered.
#pragma once

#include <iosfwd>
#include <string>

#include "batch/case_fields.h"
#include "engine/wage_case.h"

namespace zebri::batch {

enum class Format { Csv, Jsonl };

// What one row of the batch gives.
struct RowResult {
  WageResult result;
  double payout = 0;
  bool netToGross = false;  // the search fields below are valid
  double foundGross = 0;
  int trials = 0;
  bool reachable = false;
};

// Appends an amount: with two places when that text reads back to the very same double, else
// in the shortest form that does (so values not cut to pfennigs lose no digit).
void AppendAmount(std::string& out, double value);

class ResultWriter {
 public:
  // withIdColumn: CSV only, whether the header and every row carry an id column.
  ResultWriter(std::ostream& os, Format format, bool withIdColumn);
  ~ResultWriter();
  ResultWriter(const ResultWriter&) = delete;
  ResultWriter& operator=(const ResultWriter&) = delete;

  void WriteHeader();  // CSV: the column names; JSON Lines: nothing
  void WriteRow(const RowId& id, const RowResult& row);
  // Hands the buffer to the stream; false when the stream failed.
  bool Flush();

 private:
  void WriteCsvRow(const RowId& id, const RowResult& row);
  void WriteJsonRow(const RowId& id, const RowResult& row);

  std::ostream& os_;
  Format format_;
  bool withIdColumn_;
  std::string buffer_;
};

}  // namespace zebri::batch
