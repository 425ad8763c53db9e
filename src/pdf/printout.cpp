#include "pdf/printout.h"

#include <algorithm>
#include <cstddef>
#include <optional>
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
  PrinterFamily family;
};

// The escape strings of both families, as the calculator sends them. The page end is the form
// feed, read like any form feed; the empty strings of type 3 leave nothing to recognise.
std::vector<KnownCode> AllCodes() {
  std::vector<KnownCode> codes;
  for (int printerType : {1, 3}) {
    PrinterCodes c;
    SetPrinterCodes(c, printerType);
    for (auto [bytes, action] : {std::pair{&c.printerReset, Action::Reset},
                                 {&c.printerCondensed, Action::Condensed},
                                 {&c.printerPitch, Action::Sixteen},
                                 {&c.printerUnderlineOn, Action::UnderlineOn},
                                 {&c.printerUnderlineOff, Action::UnderlineOff}}) {
      if (bytes->size() > 1 && static_cast<unsigned char>((*bytes)[0]) == kEsc)
        codes.push_back({*bytes, action, FamilyOf(printerType)});
    }
  }
  return codes;
}

const std::vector<KnownCode>& Codes() {
  static const std::vector<KnownCode> codes = AllCodes();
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

bool SameLine(const PrintedLine& a, const PrintedLine& b) {
  return std::equal(a.chars.begin(), a.chars.end(), b.chars.begin(), b.chars.end(),
                    [](const PrintedChar& l, const PrintedChar& r) {
                      return l.x == r.x && l.byte == r.byte && l.pitch == r.pitch &&
                             l.underline == r.underline;
                    });
}

}  // namespace

struct PrinterStream::State {
  State(const Reading& r, PageOut o)
      : reading(r),
        out(std::move(o)),
        forced(r.printerType >= 1 && r.printerType <= 3),
        family(forced ? FamilyOf(r.printerType) : PrinterFamily::Dot),
        sheetLines(std::max(1, r.sheetLines)) {}

  void feed(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
      const unsigned char b = At(s, i);
      if (b == kEsc) {
        i = escape(s, i);
        continue;
      }
      ++i;
      switch (b) {
        case '\r': x = 0; break;
        case '\n': lineFeed(); break;
        case '\f': formFeed(); break;
        case '\b': x = std::max(0, x - Advance(pitch)); break;
        case '\t': tab(); break;
        default:
          if (b >= 32 && b != 127) print(b);
      }
    }
  }

  std::size_t escape(std::string_view s, std::size_t i) {
    for (const KnownCode& code : Codes()) {
      if (!s.substr(i).starts_with(code.bytes)) continue;
      // A forced type passes over the strings of the other family as its printer would.
      if (!forced || code.family == family) {
        if (!forced) useFamily(code.family);
        // Every laser printout sets its pitch first: one that comes after printing begins the
        // next printout, also where the one before lost its page end to a printer error.
        if (family == PrinterFamily::Laser && code.action == Action::Sixteen) startLaserPrintout();
        act(code.action);
      }
      return i + code.bytes.size();
    }
    return family == PrinterFamily::Laser ? SkipLaserEscape(s, i) : SkipDotEscape(s, i);
  }

  void act(Action action) {
    switch (action) {
      case Action::Reset: reset(); break;
      case Action::Condensed: pitch = Pitch::Condensed; break;
      case Action::Sixteen: pitch = Pitch::Sixteen; break;
      case Action::UnderlineOn: underline = true; break;
      case Action::UnderlineOff: underline = false; break;
    }
  }

  bool printoutMarked() const { return pageMarked || printoutHanded; }

  // A laser string after dot-matrix printing starts the laser printout (which has no reset of
  // its own) at most two lines above, on the empty lines its set-up sends first.
  void useFamily(PrinterFamily wanted) {
    if (wanted == family) return;
    family = wanted;
    if (wanted == PrinterFamily::Laser) startLaserPrintout();
  }

  // A new laser printout from the line at most two lines above, once the current one has left
  // a mark and none is on this line yet.
  void startLaserPrintout() {
    if (!printoutMarked() || lineMarked) return;
    const PrinterFamily laser = family;
    int top = line;
    const int lines = static_cast<int>(page.lines.size());
    while (top > 0 && line - top < 2 && (top - 1 >= lines || !IsMarked(page.lines[top - 1]))) --top;
    if (page.lines.size() > static_cast<std::size_t>(top)) page.lines.resize(top);
    const int at = x, above = line - top;
    endPrintout();
    family = laser;
    line = std::min(above, sheetLines - 1);
    x = at;
  }

  // The reset makes the current position the top of a sheet and starts a new printout once
  // the current one has left a mark.
  void reset() {
    if (printoutMarked()) {
      endPrintout();
    } else {
      page = {};
      line = 0;
      firstMark = -1;
    }
    pitch = Pitch::Normal;
    underline = false;
  }

  void print(unsigned char b) {
    const int advance = Advance(pitch);
    if (x + advance > LineWidth(pitch)) lineFeed();
    if (page.lines.size() <= static_cast<std::size_t>(line)) page.lines.resize(line + 1);
    page.lines[line].chars.push_back({x, b, pitch, underline});
    x += advance;
    if (!IsBlank(b) || underline) {
      pageMarked = true;
      lineMarked = true;
      if (firstMark < 0) firstMark = line;
      endAtLineEnd = false;  // the form feed was a page break within the printout
    }
  }

  void tab() {
    const int stop = kTabColumns * Advance(pitch);
    const int next = (x / stop + 1) * stop;
    if (next < LineWidth(pitch)) x = next;
  }

  void lineFeed() {
    x = 0;
    if (endAtLineEnd) {
      endPrintout();
      return;
    }
    const bool marked = lineMarked;
    lineMarked = false;
    if (!reading.printoutPages) {
      if (++line == sheetLines) endPage();
      return;
    }
    if (firstMark < 0) {  // a page of the printout starts at its first mark
      page = {};
      line = 0;
      return;
    }
    if (marked && line < static_cast<int>(page.lines.size())) {
      PrintedLine& current = page.lines[line];
      if (!firstLine) {
        firstLine = current;
      } else if (line > firstMark && SameLine(current, *firstLine)) {
        // The heading again: a new page of the printout begins with this line.
        PrintedLine moved = std::move(current);
        page.lines.resize(line);
        endPage();
        page.lines.push_back(std::move(moved));
        line = 0;
        pageMarked = true;
        firstMark = 0;
      }
    }
    if (++line - firstMark >= kPrinterPageLines) endPage();
  }

  void formFeed() {
    endPage();
    x = 0;
    if (family == PrinterFamily::Laser) endAtLineEnd = true;  // the laser printer's page end
  }

  void endPage() {
    if (pageMarked) {
      if (reading.printoutPages) {
        while (!page.lines.empty() && !IsMarked(page.lines.back())) page.lines.pop_back();
        // A laser printout begun above a line that its first string shares with text.
        const auto before = std::find_if(page.lines.begin(), page.lines.end(), IsMarked);
        page.lines.erase(page.lines.begin(), before);
      }
      if (!printoutHanded) {
        printoutHanded = true;
        ++handed;
      }
      out(handed - 1, std::move(page));
    }
    page = {};
    pageMarked = false;
    lineMarked = false;
    firstMark = -1;
    line = 0;
  }

  void endPrintout() {
    endPage();
    printoutHanded = false;
    firstLine.reset();
    endAtLineEnd = false;
    x = 0;
    if (!forced) family = PrinterFamily::Dot;
  }

  const Reading reading;
  const PageOut out;
  const bool forced;
  PrinterFamily family;
  const int sheetLines;
  Pitch pitch = Pitch::Normal;
  bool underline = false;
  int x = 0;
  int line = 0;
  PrintedPage page;
  bool pageMarked = false;
  bool lineMarked = false;
  int firstMark = -1;  // the first line of the page with a mark
  bool endAtLineEnd = false;
  std::optional<PrintedLine> firstLine;  // the printout's first line with a mark
  bool printoutHanded = false;           // a page of the current printout was handed on
  std::size_t handed = 0;                // printouts with a page handed on
};

PrinterStream::PrinterStream(const Reading& reading, PageOut out)
    : state_(std::make_unique<State>(reading, std::move(out))) {}
PrinterStream::~PrinterStream() = default;
void PrinterStream::feed(std::string_view bytes) { state_->feed(bytes); }
void PrinterStream::finish() { state_->endPrintout(); }
std::size_t PrinterStream::printouts() const { return state_->handed; }

namespace {

// The line as the paper shows it, one character per column of its pitch; 255 as a blank.
std::string ColumnsOf(const PrintedLine& line) {
  std::string text;
  for (const PrintedChar& c : line.chars) {
    const std::size_t column = c.x / Advance(c.pitch);
    if (text.size() <= column) text.resize(column + 1, ' ');
    text[column] = IsBlank(c.byte) ? ' ' : static_cast<char>(c.byte);
  }
  return text;
}

// Runs of blanks become one, none at the ends.
std::string Collapsed(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != ' ') {
      out += c;
    } else if (!out.empty() && out.back() != ' ') {
      out += ' ';
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

constexpr char kBoxTopLeft = '\xda';   // the corner that opens a table heading
constexpr char kBoxVertical = '\xb3';  // its cell walls

// The text between the last two walls of a heading line, and the text behind the last one.
std::pair<std::string, std::string> LastCells(const std::string& line) {
  const std::size_t last = line.rfind(kBoxVertical);
  if (last == std::string::npos || last == 0) return {};
  const std::size_t before = line.rfind(kBoxVertical, last - 1);
  const std::size_t from = before == std::string::npos ? 0 : before + 1;
  return {Collapsed(line.substr(from, last - from)), Collapsed(line.substr(last + 1))};
}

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
  for (const KnownCode& code : Codes()) {
    const std::size_t at = bytes.rfind(code.bytes);
    if (at != std::string_view::npos && at + 1 > last) {
      last = at + 1;
      type = code.family == PrinterFamily::Laser ? 3 : 1;
    }
  }
  return type;
}

std::vector<Printout> InterpretPrinterBytes(std::string_view bytes, const Reading& reading) {
  std::vector<Printout> printouts;
  PrinterStream stream(reading, [&](std::size_t printout, PrintedPage&& page) {
    if (printouts.size() <= printout) printouts.resize(printout + 1);
    printouts[printout].pages.push_back(std::move(page));
  });
  stream.feed(bytes);
  stream.finish();
  return printouts;
}

std::vector<Printout> InterpretPrinterBytes(std::string_view bytes, int printerType, int pageLines) {
  return InterpretPrinterBytes(bytes, Reading{printerType, pageLines, false});
}

bool IsMarked(const PrintedLine& line) {
  return std::any_of(line.chars.begin(), line.chars.end(),
                     [](const PrintedChar& c) { return !IsBlank(c.byte) || c.underline; });
}

std::string PrintoutTitle(const PrintedPage& firstPage) {
  std::vector<std::string> lines;
  for (const PrintedLine& line : firstPage.lines) {
    std::string underlined;
    for (const PrintedChar& c : line.chars) {
      if (c.underline) underlined += IsBlank(c.byte) ? ' ' : static_cast<char>(c.byte);
    }
    if (const std::string heading = Collapsed(underlined); !heading.empty()) return heading;
    if (IsMarked(line) || !lines.empty()) lines.push_back(ColumnsOf(line));
  }
  if (lines.empty()) return {};
  const std::size_t start = lines[0].find_first_not_of(' ');
  if (start == std::string::npos) return {};
  if (lines[0][start] == kBoxTopLeft && lines.size() >= 3) {
    const auto [cell2, behind2] = LastCells(lines[1]);
    const auto [cell3, behind3] = LastCells(lines[2]);
    if (!behind3.empty()) return behind3;
    if (!cell2.empty() || !cell3.empty()) return Collapsed(cell2 + " " + cell3);
  }
  const std::size_t gap = lines[0].find("     ", start);
  return Collapsed(lines[0].substr(start, gap == std::string::npos ? gap : gap - start));
}

bool PrinterFileCheck::accept(std::string_view bytes) {
  if (!fine_) return false;
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == 0) return fine_ = false;
    if (afterEscape_) {  // the command byte of a control string may be any other byte
      afterEscape_ = false;
    } else if (b == '\n') {
      lineLength_ = 0;
      continue;
    } else if (b == kEsc) {
      afterEscape_ = true;
    } else if (b < 32 && b != '\r' && b != '\f' && b != '\b' && b != '\t' && b != 26) {
      return fine_ = false;  // 26: the end mark that old copies leave
    }
    if (++lineLength_ > kLongestLine) return fine_ = false;
  }
  return fine_;
}

}  // namespace zebri::pdf
