// The text screen's cell buffer: 25 rows of 80 cells, a CP437 character and an attribute each.
#pragma once

#include <array>
#include <cstdint>

namespace zebri {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

// Attribute: background * 16 + foreground, plus 128 for blinking.
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend constexpr bool operator==(Cell, Cell) = default;
};

using ScreenCells = std::array<Cell, kScreenRows * kScreenCols>;

// Cell number of row r, column c (both from 1).
constexpr int CellIndex(int row, int col) { return kScreenCols * (row - 1) + (col - 1); }

struct CursorState {
  int row = 1;
  int col = 1;
  bool visible = false;
  friend constexpr bool operator==(CursorState, CursorState) = default;
};

}  // namespace zebri
