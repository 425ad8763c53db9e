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

// One cell of a record, in column order (0, 1, ...), into its slot or copied column. lasting:
// the text outlives the row's use (it lies in the chunk), else it is copied. Inline: it runs for
// every cell.
inline void SetCell(const InputLayout& layout, std::size_t column, std::string_view text, RawRow& row,
                    bool lasting) {
  if (column >= layout.roles.size()) return;
  const int role = layout.roles[column];
  if (role >= 0) {
    const auto slot = static_cast<std::size_t>(role);
    if (lasting) row.values[slot] = {ValueKind::Text, text};
    else row.setOwned(slot, ValueKind::Text, text);
    if (static_cast<int>(column) == layout.netWageColumn) row.netWage = true;
  } else if (role <= kFirstCopied) {
    row.copied[static_cast<std::size_t>(kFirstCopied - role)].assign(text.data(), text.size());
  }
}

// SetCell, noting whether the cell holds more than blanks.
inline void PlaceCell(const InputLayout& layout, std::size_t column, std::string_view text, RawRow& row,
                      bool lasting = false) {
  if (!row.anyText) {
    for (const char c : text) {
      if (c != ' ' && c != '\t') {
        row.anyText = true;
        break;
      }
    }
  }
  SetCell(layout, column, text, row, lasting);
}

// After the last of `cells` cells: false for a blank record (every cell empty or blanks), which
// is skipped as a blank line is; else checks the number of cells.
bool EndRecord(const InputLayout& layout, std::size_t cells, RawRow& row);

// A record of cells (a sheet's row) as bytes of a chunk: each cell's size in four bytes, then
// its text. PlaceCells reads one back into the row as the three functions above do; the row's
// values point into the bytes.
void AppendCells(std::string& bytes, const std::vector<std::string_view>& cells);
bool PlaceCells(const InputLayout& layout, std::string_view bytes, RawRow& row);

}  // namespace zebri::batch
