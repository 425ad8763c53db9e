#include "platform/terminal_render.h"

#include <algorithm>
#include <array>

#include "platform/cp437.h"

namespace zebri {

namespace {

// ANSI colour number of each PC colour 0-7; the bright ones 8-15 follow the same order.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Glyphs {
  std::array<std::string, 256> utf8;
  Glyphs() {
    for (int b = 0; b < 256; ++b) AppendUtf8(utf8[b], kCp437Glyphs[b]);
  }
};

const Glyphs& GlyphTable() {
  static const Glyphs table;
  return table;
}

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

int Digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// Bytes of the cursor move "ESC [ n C" to the right by n columns.
std::size_t ForwardLength(int n) { return n == 1 ? 3 : 3 + Digits(n); }

// Bytes of the absolute move "ESC [ r ; c H" (0-based row and column).
std::size_t AbsoluteLength(int row, int col) {
  if (col == 0) return row == 0 ? 3 : 3 + Digits(row + 1);
  return 4 + Digits(row + 1) + Digits(col + 1);
}

}  // namespace

std::string SgrTransition(std::optional<std::uint8_t> from, std::uint8_t to) {
  if (from == to) return {};
  const int fg = to & 0x0F, bg = (to >> 4) & 0x07;
  const bool blink = (to & 0x80) != 0;
  std::string params;
  auto add = [&](int code) {
    if (!params.empty()) params += ';';
    AppendNumber(params, code);
  };
  const int fgCode = (fg < 8 ? 30 : 90) + kAnsiOfPc[fg & 7];
  const int bgCode = 40 + kAnsiOfPc[bg];
  if (!from) {
    // Unknown state: reset first, so no bold, underline or reverse from elsewhere survives.
    add(0), add(fgCode), add(bgCode);
    if (blink) add(5);
  } else {
    if ((*from & 0x0F) != fg) add(fgCode);
    if (((*from >> 4) & 0x07) != bg) add(bgCode);
    if (((*from & 0x80) != 0) != blink) add(blink ? 5 : 25);
  }
  return "\x1b[" + params + "m";
}

std::string_view GlyphUtf8(std::uint8_t byte) { return GlyphTable().utf8[byte]; }

void TerminalRenderer::moveTo(std::string& out, int row, int col) {
  if (curRow_ == row && curCol_ == col) return;
  const bool forward = curRow_ == row && curCol_ >= 0 && col > curCol_;
  if (forward && ForwardLength(col - curCol_) < AbsoluteLength(row, col)) {
    out += "\x1b[";
    if (col - curCol_ > 1) AppendNumber(out, col - curCol_);
    out += 'C';
  } else {
    out += "\x1b[";
    if (row > 0 || col > 0) AppendNumber(out, row + 1);
    if (col > 0) out += ';', AppendNumber(out, col + 1);
    out += 'H';
  }
  curRow_ = row;
  curCol_ = col;
}

void TerminalRenderer::emitCell(std::string& out, int row, int col, Cell cell) {
  out += SgrTransition(attr_, cell.attr);
  attr_ = cell.attr;
  out += GlyphUtf8(cell.ch);
  shadow_[CellIndex(row + 1, col + 1)] = cell;
  // After the last column the terminal waits to wrap; its cursor position is then uncertain.
  if (col + 1 >= kScreenCols) curRow_ = curCol_ = -1;
  else curCol_ = col + 1;
}

// Bytes needed to rewrite the unchanged cells from..to-1 and arrive at cell `to` with its
// attribute; compared with a cursor move over them.
std::size_t TerminalRenderer::bridgeCost(const Cell* rowCells, int from, int to) const {
  std::optional<std::uint8_t> attr = attr_;
  std::size_t cost = 0;
  for (int c = from; c < to; ++c) {
    cost += SgrTransition(attr, rowCells[c].attr).size() + GlyphUtf8(rowCells[c].ch).size();
    attr = rowCells[c].attr;
  }
  return cost + SgrTransition(attr, rowCells[to].attr).size();
}

std::string TerminalRenderer::render(const ScreenCells& cells, const CursorState& cursor, TerminalSize size) {
  std::string out;
  if (TooSmallForTheScreen(size)) {
    if (!notice_ || size != size_) {
      out += "\x1b[0m\x1b[2J\x1b[H";
      out += kEnlargeNotice;
      out += "\x1b[?25l";
    }
    notice_ = true;
    size_ = size;
    valid_ = false;
    attr_.reset();
    curRow_ = curCol_ = -1;
    cursorShown_ = false;
    return out;
  }
  if (notice_ || size != size_) valid_ = false;
  notice_ = false;
  size_ = size;
  if (!valid_) {
    out += "\x1b[0m\x1b[2J";
    attr_.reset();
    curRow_ = curCol_ = -1;
    cursorShown_.reset();
  }

  const int rows = std::min(kScreenRows, size.rows);
  for (int r = 0; r < rows; ++r) {
    const Cell* row = &cells[CellIndex(r + 1, 1)];
    const Cell* shown = &shadow_[CellIndex(r + 1, 1)];
    auto differs = [&](int c) { return !valid_ || !(row[c] == shown[c]); };
    int c = 0;
    while (c < kScreenCols) {
      if (!differs(c)) {
        ++c;
        continue;
      }
      moveTo(out, r, c);
      emitCell(out, r, c, row[c]);
      ++c;
      // Extend the run over short unchanged gaps when rewriting them is cheaper than a move.
      while (c < kScreenCols) {
        if (differs(c)) {
          emitCell(out, r, c, row[c]);
          ++c;
          continue;
        }
        int next = c;
        while (next < kScreenCols && !differs(next)) ++next;
        if (next == kScreenCols) break;
        const std::size_t move = std::min(ForwardLength(next - c), AbsoluteLength(r, next)) +
                                 SgrTransition(attr_, row[next].attr).size();
        if (bridgeCost(row, c, next) > move) break;
        for (; c < next; ++c) emitCell(out, r, c, row[c]);
      }
    }
  }
  valid_ = true;

  const bool show = cursor.visible && cursor.row >= 1 && cursor.row <= rows;
  if (show) {
    moveTo(out, cursor.row - 1, std::clamp(cursor.col, 1, kScreenCols) - 1);
    if (cursorShown_ != true) out += "\x1b[?25h";
  } else if (cursorShown_ != false) {
    out += "\x1b[?25l";
  }
  cursorShown_ = show;
  return out;
}

}  // namespace zebri
