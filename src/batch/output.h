// Result rows as CSV or JSON Lines: the cells of a row from what it gave, and the writers.
#pragma once

#include <cstddef>
#include <cstdint>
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
  const std::vector<std::pair<std::string, std::string>>* kept = nullptr;
  const RowResult* result = nullptr;
  bool showable = false;  // every amount of the result is (AmountsShowable), as the writer has found
  std::string_view message;
};

// The cell of a column in a row (inline: the writers make every cell with it), and the cells
// of a row, one per column.
[[gnu::always_inline]] inline Cell CellOf(const OutputColumn& column, const RowOutput& row) {
  const RowResult* result = row.result;
  const bool ok = row.status == RowStatus::Ok && result;
  const bool search = result && result->netToGross;
  switch (column.source) {
    case ColumnSource::File: return {row.file, 0, false, false};
    case ColumnSource::Line: return {{}, static_cast<double>(row.line), false, false};
    case ColumnSource::Status: return {StatusText(row.status), 0, false, false};
    case ColumnSource::Id:
      if (!row.id || !row.id->given) return {};
      return {row.id->text, 0, false, row.id->number};
    case ColumnSource::Copied:
      if (!row.copied || static_cast<std::size_t>(column.copied) >= row.copied->size())
        return {{}, 0, false, false};
      return {(*row.copied)[static_cast<std::size_t>(column.copied)], 0, false, false};
    case ColumnSource::Result: return ok ? Cell{{}, result->result.*column.member, false, false} : Cell{};
    case ColumnSource::Payout: return ok ? Cell{{}, result->payout, false, false} : Cell{};
    case ColumnSource::FoundGross: return ok && search ? Cell{{}, result->foundGross, false, false} : Cell{};
    case ColumnSource::Trials:
      return search ? Cell{{}, static_cast<double>(result->trials), false, false} : Cell{};
    case ColumnSource::Reachable:
      return search ? Cell{{}, result->reachable ? 1.0 : 0.0, false, false} : Cell{};
    case ColumnSource::Message: return {row.message, 0, row.message.empty(), false};
    case ColumnSource::Kept: return {};  // written as keys of their own
  }
  return {};
}
void FillCells(const std::vector<OutputColumn>& columns, const RowOutput& row, std::vector<Cell>& cells);

// One cell of a row as a planned row writes it: the bytes before it (CSV: the delimiter, none
// for the first; JSON: a comma and the quoted key with its colon), then its value.
struct RowStep {
  std::size_t column = 0;  // in the layout's columns
  CellKind kind = CellKind::Text;
  ColumnSource source = ColumnSource::Result;
  bool optional = false;
  double WageResult::*member = nullptr;  // Result
  std::uint32_t before = 0;              // where the bytes before it start in RowPlan::texts
  std::uint32_t beforeSize = 0;
};

// The writing of a row worked out once for all the rows of a run (PlanRows).
struct RowPlan {
  bool made = false;
  std::vector<RowStep> steps;      // CSV: every column but Kept; JSON Lines: every column
  std::vector<std::size_t> texts;  // the steps of text cells and of the kept keys, whose room varies
  std::string before;              // the bytes before each step, back to back, then padding
  std::size_t room = 0;            // room of a row besides its texts
  std::size_t amounts = 0;         // amount cells of a row
};

// How result rows are written.
struct ResultLayout {
  Format format = Format::Csv;
  std::vector<OutputColumn> columns = OutputColumns({});
  HeaderLanguage language = HeaderLanguage::English;
  char delimiter = ',';       // CSV
  bool decimalComma = false;  // CSV: amounts with a decimal comma
  bool exact = false;         // amounts in the form that reads back exactly, not as shown
  // How a row is written (PlanRows); a layout without one is planned for each row it writes.
  RowPlan plan;
};

// Makes the layout's plan, once for all the rows a writer writes.
void PlanRows(ResultLayout& layout);

// A text as a JSON string, quoted and escaped.
void AppendJsonString(std::string& out, std::string_view text);

// CSV: the column names; a sheet: its header row (encoded cells, see xlsx_write.h); JSON Lines:
// nothing.
void AppendHeader(std::string& out, const ResultLayout& layout);
// A row from its cells, or from what it gave (the same cells, made as they are written).
void AppendRow(std::string& out, const ResultLayout& layout, const std::vector<Cell>& cells);
void AppendRow(std::string& out, const ResultLayout& layout, const RowOutput& row);

}  // namespace zebri::batch
