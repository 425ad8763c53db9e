// The columns of an input with a header row, whatever reader took the rows apart (CSV, a sheet):
// the header's cells matched to the fields, and each record's cells placed into a RawRow.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "batch/columns.h"
#include "batch/row_fields.h"

namespace zebri::batch {

// Roles of a column besides a field slot (0 and above).
inline constexpr int kIgnoredColumn = -1;  // an empty header cell at the end of the row
inline constexpr int kFirstCopied = -2;    // kFirstCopied - k: the k-th copied column

struct InputLayout {
  std::vector<int> roles;               // per column of the header
  std::vector<TextColumn> textColumns;  // the id and the copied columns, in input order
  FieldNames names;                     // as the header names them, for messages
  std::size_t namedColumns = 0;         // columns up to the last named one
  std::size_t copiedCount = 0;
  int netWageColumn = -1;  // the wage column under its net-to-gross label
  bool idColumn = false;
  bool german = false;  // more fields named by the form's labels than by their English names
};

// Matches the header's cells: names as FieldOfName takes them, an empty name at the end of the
// row ignored, any other name copied through (--strict: refused). Appends the reasons of a
// faulty header and returns whether there were none.
bool MatchHeader(const std::vector<std::string>& names, bool strict, InputLayout& layout,
                 std::vector<std::string>& errors);

// Prepares a row for the records of a layout.
void StartRecord(const InputLayout& layout, RawRow& row);

// One cell of a record, in column order (0, 1, ...). Inline: it runs for every cell.
inline void PlaceCell(const InputLayout& layout, std::size_t column, std::string_view text, RawRow& row) {
  if (!row.anyText) {
    for (const char c : text) {
      if (c != ' ' && c != '\t') {
        row.anyText = true;
        break;
      }
    }
  }
  if (column >= layout.roles.size()) return;
  const int role = layout.roles[column];
  if (role >= 0) {
    FieldValue& v = row.values[static_cast<std::size_t>(role)];
    v.kind = ValueKind::Text;
    v.text.assign(text.data(), text.size());
    if (static_cast<int>(column) == layout.netWageColumn) row.netWage = true;
  } else if (role <= kFirstCopied) {
    row.copied[static_cast<std::size_t>(kFirstCopied - role)].assign(text.data(), text.size());
  }
}

// After the last of `cells` cells: false for a blank record (every cell empty or blanks), which
// is skipped as a blank line is; else checks the number of cells.
bool EndRecord(const InputLayout& layout, std::size_t cells, RawRow& row);

// A record of cells (a sheet's row) as bytes of a chunk: each cell's size in four bytes, then
// its text. PlaceCells reads one back into the row as the three functions above do.
void AppendCells(std::string& bytes, const std::vector<std::string_view>& cells);
bool PlaceCells(const InputLayout& layout, std::string_view bytes, RawRow& row);

}  // namespace zebri::batch
