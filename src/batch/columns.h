// The columns of the batch output, described once: every writer (CSV, JSON Lines, a sheet) takes
// the same column list and the same cells of a row.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/wage_case.h"

namespace zebri::batch {

// What a cell holds: a text, an amount in DM, a whole number, or a yes/no value.
enum class CellKind { Text, Amount, Whole, Flag };

// Where a column's value comes from.
enum class ColumnSource {
  File,        // the input file's name (several inputs)
  Line,        // the input line where the record starts
  Status,      // ok, refused, unreachable
  Id,          // the row's id
  Copied,      // a column of the input that is no field, copied through
  Kept,        // JSON Lines: the keys of a line that are no field, with their values
  Result,      // a WageResult amount
  Payout,      // net wage plus the payout adjustment
  FoundGross,  // net to gross: the gross wage found
  Trials,      // net to gross: the trials of the search
  Reachable,   // net to gross: whether the wanted net wage was reached
  Message,     // why a row was refused or is unreachable
};

enum class HeaderLanguage { English, German };

struct OutputColumn {
  std::string english;  // the header name; a copied column keeps its input name in both
  std::string german;   // the label of the result screen where it has one
  CellKind kind;
  ColumnSource source;
  double WageResult::*member = nullptr;  // Result
  int copied = -1;                       // Copied: index among the row's copied texts
  bool optional = false;                 // JSON leaves the key out when the cell is empty
};

// Row states, as the status column writes them.
enum class RowStatus { Ok, Refused, Unreachable };
inline std::string_view StatusText(RowStatus status) {
  return status == RowStatus::Ok ? "ok" : status == RowStatus::Refused ? "refused" : "unreachable";
}

// A text column of the input (the id or a copied one), in input order.
struct TextColumn {
  std::string name;  // as the header has it
  bool id = false;
};

// What shapes the column list of a run.
struct ColumnChoice {
  bool fileColumn = false;              // a leading file column
  bool rowColumns = true;               // line, status and message (off: --skip-refused, the layout of old)
  bool idColumn = true;                 // an id column when the input names no text columns
  bool keptColumn = false;              // JSON Lines in and out: the keys that are no field
  std::vector<TextColumn> textColumns;  // the input's text columns; when given, they replace idColumn
};

// The columns in output order: [file], [line, status], the text columns, the amounts, payout,
// foundGross, trials, reachable, [message].
std::vector<OutputColumn> OutputColumns(const ColumnChoice& choice);

// The header name of a column in the language chosen.
inline const std::string& ColumnName(const OutputColumn& c, HeaderLanguage language) {
  return language == HeaderLanguage::German ? c.german : c.english;
}

// One cell of a row; its kind is its column's. Texts point into the row being written.
struct Cell {
  std::string_view text;  // Text
  double number = 0;      // Amount, Whole, Flag (0 or 1)
  bool empty = true;
  bool jsonNumber = false;  // Text: an id given as a JSON number, written back as one
};

}  // namespace zebri::batch
