#include "pdf/printout.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "masterdata/master_data.h"

namespace zebri::pdf {
namespace {

constexpr unsigned char kEsc = 27;
constexpr int kTabColumns = 8;  // the printers' tab stops stand every 8 columns

enum class Action { Reset, Condensed, Sixteen, UnderlineOn, UnderlineOff };

struct KnownCode {
  std::string bytes;
  Action action;
};

// The escape strings of a printer type, as the calculator sends them. The page end is the
// form feed, read like any form feed.
std::vector<KnownCode> CodesOf(int printerType) {
  PrinterCodes c;
  SetPrinterCodes(c, printerType);
  std::vector<KnownCode> codes;
  for (auto [bytes, action] : {std::pair{&c.printerReset, Action::Reset},
                               {&c.printerCondensed, Action::Condensed},
                               {&c.printerPitch, Action::Sixteen},
                               {&c.printerUnderlineOn, Action::UnderlineOn},
                               {&c.printerUnderlineOff, Action::UnderlineOff}}) {
    if (bytes->size() > 1 && static_cast<unsigned char>((*bytes)[0]) == kEsc)
      codes.push_back({*bytes, action});
  }
  return codes;
}

unsigned char At(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// Parameter bytes after ESC and the command byte on the dot-matrix printers; commands not
// listed take none. Commands that carry data are read in SkipDotEscape.
// clang-format off
constexpr std::pair<unsigned char, int> kDotParameters[] = {
    {' ', 1}, {'!', 1}, {'%', 1}, {'+', 1}, {'-', 1}, {'/', 1}, {'3', 1}, {'A', 1},
    {'I', 1}, {'J', 1}, {'N', 1}, {'Q', 1}, {'R', 1}, {'S', 1}, {'U', 1}, {'W', 1},
    {'a', 1}, {'j', 1}, {'k', 1}, {'l', 1}, {'p', 1}, {'q', 1}, {'r', 1}, {'s', 1},
    {'t', 1}, {'w', 1}, {'x', 1}, {'$', 2}, {'\\', 2}, {'c', 2}, {'e', 2}, {'f', 2},
};
// clang-format on

// A parameterised sequence of the laser printer with its group letter and a number, such as
// ESC "(s16.66H": no command of the dot-matrix printers looks like it.
bool IsLaserSequence(std::string_view s, std::size_t i) {
  std::size_t p = i + 1;
  if (p + 2 >= s.size() || At(s, p) < 33 || At(s, p) > 47 || At(s, p + 1) < 96 || At(s, p + 1) > 126)
    return false;
  p += 2;
  if (At(s, p) == '+' || At(s, p) == '-') ++p;
  const std::size_t digits = p;
  while (p < s.size() && ((At(s, p) >= '0' && At(s, p) <= '9') || At(s, p) == '.')) ++p;
  return p > digits && p < s.size() && At(s, p) >= 64 && At(s, p) <= 126;
}

// The end of an escape sequence of the laser printer that starts at `i`: a two-byte command,
// or a parameterised one (ESC, a byte 33-47, an optional group letter, then values with their
// parameter letters up to an upper-case one). Data announced by a W parameter are skipped too.
std::size_t SkipLaserEscape(std::string_view s, std::size_t i) {
  std::size_t p = i + 1;
  if (p >= s.size()) return p;
  const unsigned char first = At(s, p++);
  if (first < 33 || first > 47) return p;
  if (p < s.size() && At(s, p) >= 96 && At(s, p) <= 126) ++p;
  while (p < s.size()) {
    std::size_t value = 0;
    bool fraction = false;
    if (At(s, p) == '+' || At(s, p) == '-') ++p;
    while (p < s.size() && ((At(s, p) >= '0' && At(s, p) <= '9') || At(s, p) == '.')) {
      fraction = fraction || At(s, p) == '.';
      if (!fraction) value = std::min<std::size_t>(value * 10 + (At(s, p) - '0'), s.size());
      ++p;
    }
    if (p >= s.size()) return p;
    const unsigned char parameter = At(s, p);
    const bool more = parameter >= 96 && parameter <= 126;
    if (!more && (parameter < 64 || parameter > 94)) return p;  // malformed: stop before it
    ++p;
    if (parameter == 'W' || parameter == 'w') p = std::min(s.size(), p + value);
    if (!more) return p;
  }
  return p;
}

// The end of an escape sequence of the dot-matrix printers that starts at `i`.
std::size_t SkipDotEscape(std::string_view s, std::size_t i) {
  if (IsLaserSequence(s, i)) return SkipLaserEscape(s, i);
  std::size_t p = i + 1;
  if (p >= s.size()) return p;
  const unsigned char command = At(s, p++);
  auto word = [&](std::size_t at) { return at + 1 < s.size() ? At(s, at) + 256 * At(s, at + 1) : 0; };
  switch (command) {
    case 'K':
    case 'L':
    case 'Y':
    case 'Z':  // bit image: count, then the columns
      return std::min(s.size(), p + 2 + word(p));
    case '*': {  // bit image: mode, count, then 1, 3 or 6 bytes per column
      if (p >= s.size()) return p;
      const int mode = At(s, p);
      const int perColumn = mode < 32 ? 1 : mode < 64 ? 3 : 6;
      return std::min(s.size(), p + 3 + static_cast<std::size_t>(perColumn) * word(p + 1));
    }
    case '(':  // extended command: letter, count, then the data
      return std::min(s.size(), p + 3 + word(p + 1));
    case 'B':
    case 'D': {  // tab stops, ended by NUL
      const std::size_t end = s.find('\0', p);
      return end == std::string_view::npos ? s.size() : end + 1;
    }
    case 'C':  // page length in lines, or NUL and inches
      return std::min(s.size(), p + (p < s.size() && At(s, p) == 0 ? 2 : 1));
    default:
      for (auto [c, n] : kDotParameters) {
        if (c == command) return std::min(s.size(), p + n);
      }
      return p;
  }
}

class Interpreter {
 public:
  Interpreter(int printerType, int pageLines)
      : family_(FamilyOf(printerType)), codes_(CodesOf(printerType)), pageLines_(std::max(1, pageLines)) {}

  std::vector<Printout> run(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
      const unsigned char b = At(s, i);
      if (b == kEsc) {
        i = escape(s, i);
        continue;
      }
      ++i;
      switch (b) {
        case '\r': x_ = 0; break;
        case '\n': lineFeed(); break;
        case '\f': formFeed(); break;
        case '\b': x_ = std::max(0, x_ - Advance(pitch_)); break;
        case '\t': tab(); break;
        default:
          if (b >= 32 && b != 127) print(b);
      }
    }
    endPrintout();
    return std::move(done_);
  }

 private:
  std::size_t escape(std::string_view s, std::size_t i) {
    for (const KnownCode& code : codes_) {
      if (s.substr(i).starts_with(code.bytes)) {
        act(code.action);
        return i + code.bytes.size();
      }
    }
    return family_ == PrinterFamily::Laser ? SkipLaserEscape(s, i) : SkipDotEscape(s, i);
  }

  void act(Action action) {
    switch (action) {
      case Action::Reset: reset(); break;
      case Action::Condensed: pitch_ = Pitch::Condensed; break;
      case Action::Sixteen: pitch_ = Pitch::Sixteen; break;
      case Action::UnderlineOn: underline_ = true; break;
      case Action::UnderlineOff: underline_ = false; break;
    }
  }

  // The reset makes the current position the top of a sheet and starts a new printout once
  // the current one has left a mark.
  void reset() {
    if (pageMarked_ || !printout_.pages.empty()) {
      endPrintout();
    } else {
      page_ = {};
      line_ = 0;
    }
    pitch_ = Pitch::Normal;
    underline_ = false;
  }

  void print(unsigned char b) {
    const int advance = Advance(pitch_);
    if (x_ + advance > LineWidth(pitch_)) lineFeed();
    if (page_.lines.size() <= static_cast<std::size_t>(line_)) page_.lines.resize(line_ + 1);
    page_.lines[line_].chars.push_back({x_, b, pitch_, underline_});
    x_ += advance;
    if (!IsBlank(b) || underline_) {
      pageMarked_ = true;
      endAtLineEnd_ = false;  // the form feed was a page break within the printout
    }
  }

  void tab() {
    const int stop = kTabColumns * Advance(pitch_);
    const int next = (x_ / stop + 1) * stop;
    if (next < LineWidth(pitch_)) x_ = next;
  }

  void lineFeed() {
    x_ = 0;
    if (endAtLineEnd_) {
      endPrintout();
      return;
    }
    if (++line_ == pageLines_) endPage();
  }

  void formFeed() {
    endPage();
    x_ = 0;
    if (family_ == PrinterFamily::Laser) endAtLineEnd_ = true;  // the laser printer's page end
  }

  void endPage() {
    if (pageMarked_) printout_.pages.push_back(std::move(page_));
    page_ = {};
    pageMarked_ = false;
    line_ = 0;
  }

  void endPrintout() {
    endPage();
    if (!printout_.pages.empty()) done_.push_back(std::move(printout_));
    printout_ = {};
    endAtLineEnd_ = false;
    x_ = 0;
  }

  const PrinterFamily family_;
  const std::vector<KnownCode> codes_;
  const int pageLines_;
  Pitch pitch_ = Pitch::Normal;
  bool underline_ = false;
  int x_ = 0;
  int line_ = 0;
  PrintedPage page_;
  bool pageMarked_ = false;
  bool endAtLineEnd_ = false;
  Printout printout_;
  std::vector<Printout> done_;
};

}  // namespace

int Advance(Pitch pitch) {
  switch (pitch) {
    case Pitch::Condensed: return 210;
    case Pitch::Sixteen: return 216;
    case Pitch::Normal: break;
  }
  return 360;
}

int LineWidth(Pitch pitch) { return (pitch == Pitch::Normal ? 80 : 140) * Advance(pitch); }

bool IsBlank(unsigned char byte) { return byte == ' ' || byte == 255; }

PrinterFamily FamilyOf(int printerType) {
  return printerType == 3 ? PrinterFamily::Laser : PrinterFamily::Dot;
}

int RecognisePrinterType(std::string_view bytes) {
  int type = 1;
  std::size_t last = 0;
  for (int candidate : {1, 3}) {
    for (const KnownCode& code : CodesOf(candidate)) {
      const std::size_t at = bytes.rfind(code.bytes);
      if (at != std::string_view::npos && at + 1 > last) {
        last = at + 1;
        type = candidate;
      }
    }
  }
  return type;
}

std::vector<Printout> InterpretPrinterBytes(std::string_view bytes, int printerType, int pageLines) {
  return Interpreter(printerType, pageLines).run(bytes);
}

}  // namespace zebri::pdf
