// The text screen as every screen sees it: 80 x 25 cells, a cursor, the colours in effect,
// and the keyboard, on top of a ConsoleDevice (the terminal, or a scripted one in tests).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/cell.h"
#include "platform/console_device.h"
#include "platform/key.h"
#include "ui/colours.h"

namespace zebri {

class Console {
 public:
  explicit Console(ConsoleDevice& device) : device_(device) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Colours in effect for the following output.
  void setColours(int fg, int bg) { attr_ = AttributeOf(fg, bg); }
  void setColours(ColourPair p) { setColours(p.fg, p.bg); }
  std::uint8_t attribute() const { return attr_; }

  void locate(int row, int col);
  void locate(int row, int col, bool visible) { locate(row, col), showCursor(visible); }
  void showCursor(bool visible) { cursor_.visible = visible, dirty_ = true; }
  int row() const { return cursor_.row; }
  int col() const { return cursor_.col > kScreenCols ? kScreenCols : cursor_.col; }
  bool cursorVisible() const { return cursor_.visible; }
  CursorState cursor() const;

  // Writes CP437 text at the cursor in the colours in effect; the cursor moves on and wraps
  // at the end of a row.
  void write(std::string_view text);
  // Writes the text and ends the line: the cursor moves to the start of the next row.
  void writeLine(std::string_view text);
  // locate(row, col), then writeLine(text).
  void print(int row, int col, std::string_view text);
  // Clears the whole screen in the colours in effect; the cursor goes to row 1, column 1.
  void clear();

  std::uint8_t charAt(int row, int col) const { return cells_[CellIndex(row, col)].ch; }
  std::uint8_t attrAt(int row, int col) const { return cells_[CellIndex(row, col)].attr; }
  std::string textAt(int row, int col, int length) const;
  Cell& cell(int row, int col) { return dirty_ = true, cells_[CellIndex(row, col)]; }
  const ScreenCells& cells() const { return cells_; }

  // Shows what has been drawn since the last time; waiting for or polling a key does it too.
  // Nothing changed, nothing is sent: a print run polls the keyboard between all its steps.
  void flush() {
    if (!dirty_) return;
    device_.present(cells_, cursor());
    dirty_ = false;
  }
  Key waitKey();
  std::optional<Key> pollKey();
  void beep() { device_.beep(); }
  int runCommand(const std::string& commandLine);
  void setExitMessage(const std::string& cp437Text) { device_.setExitMessage(cp437Text); }

 private:
  void lineEnd();

  ConsoleDevice& device_;
  ScreenCells cells_{};
  CursorState cursor_{};
  std::uint8_t attr_ = 0x07;
  bool dirty_ = true;  // cells or cursor changed since the last present
};

}  // namespace zebri
