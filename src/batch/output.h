// Result rows as CSV or JSON Lines.
#pragma once

#include <string>

#include "batch/formats.h"
#include "batch/row_fields.h"
#include "engine/wage_case.h"

namespace zebri::batch {

// What one row of the batch gives.
struct RowResult {
  WageResult result;
  double payout = 0;
  bool netToGross = false;  // the search fields below are valid
  double foundGross = 0;
  int trials = 0;
  bool reachable = false;
};

// Appends an amount as the screen shows it: two places, rounded as the masked text rounds.
void AppendShownAmount(std::string& out, double value);

// Appends an amount: with two places when that text reads back to the very same double, else
// in the shortest form that does (so values not cut to pfennigs lose no digit).
void AppendAmount(std::string& out, double value);

// Whether every amount of the row is one the writer can show (finite, below 10^13).
bool AmountsShowable(const RowResult& row);

// How result rows are written.
struct ResultLayout {
  Format format = Format::Csv;
  bool withIdColumn = true;   // CSV: the header and every row carry an id column
  char delimiter = ',';       // CSV
  bool decimalComma = false;  // CSV: amounts with a decimal comma
  bool exact = false;         // amounts in the form that reads back exactly, not as shown
};

// CSV: the column names; JSON Lines: nothing.
void AppendHeader(std::string& out, const ResultLayout& layout);
void AppendResultRow(std::string& out, const ResultLayout& layout, const RowId& id, const RowResult& row);

}  // namespace zebri::batch
