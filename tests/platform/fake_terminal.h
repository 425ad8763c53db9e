// A minimal terminal for the renderer tests: it understands exactly the sequences the renderer
// may send and records anything else as an error, so the output can be checked by its effect.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zebri::test {

struct FakeCell {
  char32_t glyph = U' ';
  int fg = 39, bg = 49;  // ANSI codes; 39/49 are the terminal's defaults
  bool blink = false;
};

class FakeTerminal {
 public:
  FakeTerminal(int rows, int cols)
      : rows_(rows), cols_(cols), cells_(static_cast<std::size_t>(rows * cols)) {}

  void feed(std::string_view out);

  const FakeCell& at(int row, int col) const { return cells_[(row - 1) * cols_ + (col - 1)]; }
  int row() const { return row_ + 1; }
  int col() const { return col_ + 1; }
  bool cursorVisible() const { return cursorVisible_; }
  const std::vector<std::string>& errors() const { return errors_; }
  // Rows that some output wrote a glyph on.
  const std::vector<bool>& written() const { return written_; }

 private:
  void sequence(std::string_view params, char final);
  void put(char32_t glyph);

  int rows_, cols_;
  std::vector<FakeCell> cells_;
  std::vector<bool> written_ = std::vector<bool>(static_cast<std::size_t>(rows_));
  int row_ = 0, col_ = 0;
  bool wrapPending_ = false;
  FakeCell pen_{};
  bool cursorVisible_ = true;
  std::vector<std::string> errors_;
};

}  // namespace zebri::test
