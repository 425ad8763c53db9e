/*
 * Plays renderer output onto a grid of cells. feed() splits the bytes into escape sequences, which
 * move the cursor or change the pen, and UTF-8 glyphs, which put() stores with the pen's colours.
 * Cursor, pen and pending wrap last from one feed() to the next, but a sequence must arrive whole
 * in one call. Anything unexpected is added to errors_ and does not throw.
 */
#include "platform/fake_terminal.h"

namespace zebri::test {

namespace {

// An empty parameter counts as 0 and the result has at least one element, so callers may read n[0]
// unchecked: "" gives {0} and "5;" gives {5, 0}.
std::vector<int> Numbers(std::string_view params) {
  std::vector<int> out;
  int n = 0;
  bool any = false;
  for (char c : params) {
    if (c == ';') {
      out.push_back(any ? n : 0);
      n = 0, any = false;
    } else {
      n = n * 10 + (c - '0'), any = true;
    }
  }
  out.push_back(any ? n : 0);
  return out;
}

}  // namespace

void FakeTerminal::feed(std::string_view out) {
  for (std::size_t i = 0; i < out.size();) {
    const auto b = static_cast<unsigned char>(out[i]);
    if (b == 0x1b) {
      if (i + 1 >= out.size() || out[i + 1] != '[') {
        errors_.push_back("bare Esc at " + std::to_string(i));
        ++i;
        continue;
      }
      std::size_t j = i + 2;
      while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';' || out[j] == '?')) ++j;
      if (j >= out.size()) {
        errors_.push_back("unfinished sequence");
        return;
      }
      sequence(out.substr(i + 2, j - i - 2), out[j]);
      i = j + 1;
      continue;
    }
    if (b < 0x20 || b == 0x7f) {
      errors_.push_back("control byte " + std::to_string(b));
      ++i;
      continue;
    }
    // The lead byte keeps its payload bits and each further byte adds six: C3 A4 starts as 3 and
    // becomes 3 * 64 + 36 = 228, ä.
    char32_t cp = b;
    int extra = 0;
    if (b >= 0xF0) cp = b & 0x07, extra = 3;
    else if (b >= 0xE0) cp = b & 0x0F, extra = 2;
    else if (b >= 0xC0) cp = b & 0x1F, extra = 1;
    ++i;
    for (; extra > 0 && i < out.size(); --extra, ++i) cp = (cp << 6) | (out[i] & 0x3F);
    put(cp);
  }
}

void FakeTerminal::sequence(std::string_view params, char final) {
  const std::string seq = "Esc [ " + std::string(params) + " " + final;
  if (params == "?25" && (final == 'h' || final == 'l')) {
    cursorVisible_ = final == 'h';
    return;
  }
  if (!params.empty() && params[0] == '?') {
    errors_.push_back("unexpected " + seq);
    return;
  }
  const auto n = Numbers(params);
  switch (final) {
    case 'H': {
      const int r = n[0] ? n[0] : 1;
      const int c = n.size() > 1 && n[1] ? n[1] : 1;
      if (r > rows_ || c > cols_) errors_.push_back("move off the terminal: " + seq);
      // Terminal positions count from 1, the fields from 0. An explicit move also cancels a wrap
      // that was still due.
      row_ = r - 1, col_ = c - 1, wrapPending_ = false;
      return;
    }
    case 'C': {
      const int k = n[0] ? n[0] : 1;
      if (wrapPending_ || col_ + k >= cols_) errors_.push_back("forward past the edge: " + seq);
      col_ += k;
      return;
    }
    case 'J':
      // Leaves the switch for the error at the end, as an unknown final byte does.
      if (n[0] != 2) break;
      for (auto& c : cells_) c = FakeCell{U' ', pen_.fg, pen_.bg, false};
      written_.assign(written_.size(), false);
      return;
    case 'm':
      for (int p : n) {
        if (p == 0) pen_ = FakeCell{};
        else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) pen_.fg = p;
        else if (p >= 40 && p <= 47) pen_.bg = p;
        else if (p == 5) pen_.blink = true;
        else if (p == 25) pen_.blink = false;
        else errors_.push_back("unexpected SGR " + std::to_string(p));
      }
      return;
  }
  errors_.push_back("unexpected " + seq);
}

void FakeTerminal::put(char32_t glyph) {
  // A glyph in the last column leaves the cursor there, and only the next glyph wraps. The bottom
  // right cell can thus be filled without scrolling.
  if (wrapPending_) {
    wrapPending_ = false;
    col_ = 0;
    if (++row_ >= rows_) {
      errors_.push_back("output scrolled the terminal");
      row_ = rows_ - 1;
    }
  }
  FakeCell& c = cells_[row_ * cols_ + col_];
  c = pen_;
  c.glyph = glyph;
  written_[row_] = true;
  if (col_ + 1 < cols_) ++col_;
  else wrapPending_ = true;
}

}  // namespace zebri::test
