#include "ui/console.h"

#include <algorithm>

namespace zebri {

void Console::locate(int row, int col) {
  dirty_ = true;
  cursor_.row = std::clamp(row, 1, kScreenRows);
  cursor_.col = std::clamp(col, 1, kScreenCols);
}

CursorState Console::cursor() const {
  CursorState c = cursor_;
  c.col = col();
  return c;
}

// The column may stand at 81 after the last cell of a row was written; the next character
// then wraps to the next row, while a line end moves there only once.
void Console::write(std::string_view text) {
  dirty_ = true;
  for (char c : text) {
    if (cursor_.col > kScreenCols) {
      cursor_.col = 1;
      if (cursor_.row < kScreenRows) ++cursor_.row;
    }
    cells_[CellIndex(cursor_.row, cursor_.col)] = Cell{static_cast<std::uint8_t>(c), attr_};
    ++cursor_.col;
  }
}

void Console::lineEnd() {
  cursor_.col = 1;
  if (cursor_.row < kScreenRows) ++cursor_.row;
}

void Console::writeLine(std::string_view text) {
  write(text);
  lineEnd();
}

void Console::print(int row, int col, std::string_view text) {
  locate(row, col);
  writeLine(text);
}

void Console::clear() {
  dirty_ = true;
  cells_.fill(Cell{' ', attr_});
  cursor_.row = 1;
  cursor_.col = 1;
}

std::string Console::textAt(int row, int col, int length) const {
  std::string s;
  for (int i = 0; i < length && col + i <= kScreenCols; ++i) s += static_cast<char>(charAt(row, col + i));
  return s;
}

Key Console::waitKey() {
  flush();
  return device_.waitKey();
}

std::optional<Key> Console::pollKey() {
  flush();
  return device_.pollKey();
}

int Console::runCommand(const std::string& commandLine) {
  flush();
  return device_.runCommand(commandLine);
}

}  // namespace zebri
