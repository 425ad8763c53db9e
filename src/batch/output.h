// Result rows as CSV or JSON Lines: the cells of a row from what it gave, and the writers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "batch/columns.h"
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

// Everything a row's cells are made of. An unreachable row has a result whose amounts are not
// written (its trials are); a refused one has none.
struct RowOutput {
  RowStatus status = RowStatus::Ok;
  long line = 0;
  std::string_view file;
  const RowId* id = nullptr;
  const std::vector<std::string>* copied = nullptr;
  const RowResult* result = nullptr;
  std::string_view message;
};

// The cells of a row, one per column.
void FillCells(const std::vector<OutputColumn>& columns, const RowOutput& row, std::vector<Cell>& cells);

// How result rows are written.
struct ResultLayout {
  Format format = Format::Csv;
  std::vector<OutputColumn> columns = OutputColumns({});
  HeaderLanguage language = HeaderLanguage::English;
  char delimiter = ',';       // CSV
  bool decimalComma = false;  // CSV: amounts with a decimal comma
  bool exact = false;         // amounts in the form that reads back exactly, not as shown
};

// CSV: the column names; JSON Lines: nothing.
void AppendHeader(std::string& out, const ResultLayout& layout);
void AppendRow(std::string& out, const ResultLayout& layout, const std::vector<Cell>& cells);

}  // namespace zebri::batch
