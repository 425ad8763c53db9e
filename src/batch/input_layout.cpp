// Header rows matched to the fields, and the cells of a record placed by column.
#include "batch/input_layout.h"

#include <cstdint>

#include <fmt/format.h>

namespace zebri::batch {

namespace {

bool IsBlankText(std::string_view s) {
  for (const char c : s)
    if (c != ' ' && c != '\t') return false;
  return true;
}

std::string_view Trimmed(std::string_view s) {
  const std::size_t from = s.find_first_not_of(" \t");
  if (from == std::string_view::npos) return {};
  return s.substr(from, s.find_last_not_of(" \t") - from + 1);
}

}  // namespace

bool MatchHeader(const std::vector<std::string>& names, bool strict, InputLayout& layout,
                 std::vector<std::string>& errors) {
  // Clears what an earlier header left in the layout. errors is not cleared: reasons are added
  // behind those already there.
  layout = InputLayout{};
  layout.names = DefaultFieldNames();
  // Counts back over blank names at the end: id, "", wage, " " gives 3, so the empty second name
  // stays inside the count and is matched like the others.
  layout.namedColumns = names.size();
  while (layout.namedColumns > 0 && IsBlankText(names[layout.namedColumns - 1])) --layout.namedColumns;
  std::vector<FieldName> fields;
  // Needs its own pass over the whole header, because the gross wage column may stand to the right
  // of the net one.
  bool grossNamed = false;  // the wage column under a name other than the net-to-gross label
  for (std::size_t i = 0; i < layout.namedColumns; ++i) {
    fields.push_back(FieldOfName(names[i]));
    grossNamed = grossNamed ||
                 (fields.back().slot == static_cast<int>(CaseField::GrossWage) && !fields.back().netWage);
  }
  std::vector<bool> seen(kSlotCount, false);
  int german = 0, english = 0;
  // The caller's list may already hold reasons, so success is judged by growth and not by
  // emptiness.
  const std::size_t before = errors.size();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i >= layout.namedColumns) {
      layout.roles.push_back(kIgnoredColumn);
      continue;
    }
    FieldName f = fields[i];
    // Beside a gross wage column, a net wage column is what it says: a text brought along.
    if (f.netWage && grossNamed) f = FieldName{};
    if (f.slot < 0) {
      // The name goes into the output's header, which is UTF-8.
      if (strict) errors.push_back(fmt::format("unknown column \"{}\"", Shown(names[i])));
      else if (!IsUtf8(names[i])) errors.push_back("column " + NotUtf8(names[i]));
      // The first copied column gets -2, the second -3; SetCell turns that back into an index, -2
      // - (-3) = 1.
      layout.roles.push_back(kFirstCopied - static_cast<int>(layout.copiedCount++));
      layout.textColumns.push_back({names[i], false});
      layout.names.copied.push_back(Shown(names[i]));
      continue;
    }
    const auto slot = static_cast<std::size_t>(f.slot);
    if (seen[slot]) {
      errors.push_back(fmt::format("column \"{}\" given twice", Shown(names[i])));
    } else {
      seen[slot] = true;
      layout.names.fields[slot] = Shown(Trimmed(names[i]));
      if (f.slot == kIdSlot) {
        layout.idColumn = true;
        layout.textColumns.push_back({"id", true});
      }
      // The column's index and not its slot, as SetCell compares it with the column being placed.
      if (f.netWage) layout.netWageColumn = static_cast<int>(i);
      (f.german ? german : english) += 1;
    }
    // A repeated field gets its role too, which keeps one role per header cell.
    layout.roles.push_back(f.slot);
  }
  // A tie, such as no field named at all, counts as English.
  layout.german = german > english;
  return errors.size() == before;
}

void StartRecord(const InputLayout& layout, RawRow& row) {
  row.copied.resize(layout.copiedCount);
  row.clear();
}

bool EndRecord(const InputLayout& layout, std::size_t cells, RawRow& row) {
  if (!row.anyText) return false;
  // With the header a, b, "" both 2 and 3 cells pass; 1 or 4 put an error into the row, which
  // still counts as a record.
  if (cells != layout.roles.size() && cells != layout.namedColumns)
    row.errors.push_back({"", fmt::format("{} fields where the header has {}", cells, layout.namedColumns)});
  return true;
}

void AppendCells(std::string& bytes, const std::vector<std::string_view>& cells) {
  for (const std::string_view cell : cells) {
    const auto size = static_cast<std::uint32_t>(cell.size());
    // Lowest byte first: a size of 300 (0x12C) becomes 2C 01 00 00. PlaceCells reads in the same
    // order.
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(size >> shift & 0xFF);
    bytes += cell;
  }
}

bool PlaceCells(const InputLayout& layout, std::string_view bytes, RawRow& row) {
  StartRecord(layout, row);
  std::size_t column = 0;
  while (bytes.size() >= 4) {
    std::uint32_t size = 0;
    for (int k = 3; k >= 0; --k)
      size = size << 8 | static_cast<unsigned char>(bytes[static_cast<std::size_t>(k)]);
    bytes.remove_prefix(4);
    // substr stops at the end of the bytes, so the prefix removed next is the cell's real length.
    const std::string_view cell = bytes.substr(0, size);
    bytes.remove_prefix(cell.size());
    PlaceCell(layout, column++, cell, row, true);
  }
  return EndRecord(layout, column, row);
}

}  // namespace zebri::batch
