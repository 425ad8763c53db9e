// Turning the 80 x 25 cells into terminal output: colours as SGR, glyphs as UTF-8, and a shadow
// copy of what the terminal shows so that a flush sends only what changed. No tty needed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cell.h"

namespace zebri {

struct TerminalSize {
  int rows = 25;
  int cols = 80;
  friend constexpr bool operator==(TerminalSize, TerminalSize) = default;
};

// Smallest terminal that runs the program: the screens never write rows 23-25.
inline constexpr int kMinTerminalRows = 22;
inline constexpr int kMinTerminalCols = 80;

constexpr bool TooSmallForTheScreen(TerminalSize size) {
  return size.rows < kMinTerminalRows || size.cols < kMinTerminalCols;
}

// Shown instead of the screen while the terminal is smaller than that (UTF-8).
inline constexpr std::string_view kEnlargeNotice =
    "Bitte vergrößern Sie das Fenster auf mindestens 80 x 22 Zeichen.";

// The shortest SGR string that changes the terminal's colours from the attribute sent last
// (nullopt: unknown) to the next one; "" when they are equal. PC colours map explicitly to
// ANSI ones (PC 1 blue is ANSI 4, PC 4 red is ANSI 1); bit 7 is blinking, not a bright background.
std::string SgrTransition(std::optional<std::uint8_t> from, std::uint8_t to);

// The UTF-8 form of a cell's byte as the terminal shows it: every byte through the glyph
// table, so control codes and ESC appear only as their symbols.
std::string_view GlyphUtf8(std::uint8_t byte);

class TerminalRenderer {
 public:
  // The output that brings the terminal from what it shows to the cells and the cursor.
  // Rows the terminal lacks are not written; a terminal below 80 x 22 gets a notice instead.
  std::string render(const ScreenCells& cells, const CursorState& cursor, TerminalSize size);
  // Forgets what the terminal shows: the next render repaints everything.
  void invalidate() { valid_ = false; }

 private:
  void moveTo(std::string& out, int row, int col);
  void emitCell(std::string& out, int row, int col, Cell cell);
  std::size_t bridgeCost(const Cell* rowCells, int from, int to) const;

  ScreenCells shadow_{};
  bool valid_ = false;
  bool notice_ = false;               // the enlarge notice is on the terminal
  TerminalSize size_{};               // size at the last render
  std::optional<std::uint8_t> attr_;  // attribute sent last
  int curRow_ = -1, curCol_ = -1;     // terminal cursor (0-based); -1 when unknown
  std::optional<bool> cursorShown_;
};

}  // namespace zebri
