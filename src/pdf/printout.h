// The bytes a printer received, laid out as the printed pages: lines of CP437 characters with
// their pitch and underline, as the paper would have shown them.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zebri::pdf {

// Horizontal positions are counted in 1/3600 inch from the first column.
inline constexpr int kUnitsPerInch = 3600;

enum class Pitch {
  Normal,     // 10 characters per inch, 80 to a line
  Condensed,  // 17.14 characters per inch, 140 to a line
  Sixteen,    // 16.66 characters per inch, 140 to a line
};

// Width of one character and the widest line, in units.
int Advance(Pitch pitch);
int LineWidth(Pitch pitch);

struct PrintedChar {
  int x = 0;  // left edge in units
  unsigned char byte = ' ';
  Pitch pitch = Pitch::Normal;
  bool underline = false;
};

// A blank (32, or 255, the blank of typed texts) leaves no mark unless it is underlined.
bool IsBlank(unsigned char byte);

struct PrintedLine {
  std::vector<PrintedChar> chars;  // in the order printed; overprinting repeats a position
};

struct PrintedPage {
  std::vector<PrintedLine> lines;  // lines[0] is the first line of the sheet
};

struct Printout {
  std::vector<PrintedPage> pages;
};

// The printer types of the master data: 1 and 2 share their control strings, 3 has its own.
enum class PrinterFamily { Dot, Laser };
PrinterFamily FamilyOf(int printerType);

// The printer type whose control strings occur last in the stream; 1 when none occurs.
int RecognisePrinterType(std::string_view bytes);

// The printer's page length: lines from the first mark of a page of the printout to its end at
// most (the table pages are laid out for 72 lines of continuous paper).
inline constexpr int kPrinterPageLines = 72;

// How the stream is read and cut into pages.
struct Reading {
  // 1 to 3 reads every printout as that type; 0 gives each printout the family its own control
  // strings show (the dot-matrix family until a laser string comes).
  int printerType = 0;
  // Continuous paper: a new sheet after this many lines from the top of the printout, and at a
  // form feed.
  int sheetLines = kPrinterPageLines;
  // Pages of the printout instead: a page ends at a form feed, where the printout's first line
  // (its heading) is printed again, or kPrinterPageLines lines after its first mark; each page
  // runs from its first to its last line with a mark.
  bool printoutPages = false;
};

// Reads the stream as a printer would: its control strings, CR, LF, form feeds, backspace and
// tabs; a line wraps past its width. Other control bytes and unknown escape sequences leave no
// mark, and a known control string of either family is never printed. A printout begins at the
// reset string when the one before has left a mark, or where a laser printout (whose reset is
// empty) shows its first control string after a dot-matrix one or sets its pitch after a laser
// printout has left a mark, two lines above it; a form feed of the laser family ends the
// printout at the end of its line. Pages and printouts without a
// mark are left out. Each page is handed on as soon as it is complete, with the number of its
// printout (0 for the first).
class PrinterStream {
 public:
  using PageOut = std::function<void(std::size_t printout, PrintedPage&& page)>;
  PrinterStream(const Reading& reading, PageOut out);
  ~PrinterStream();
  PrinterStream(const PrinterStream&) = delete;
  PrinterStream& operator=(const PrinterStream&) = delete;

  // The next bytes; an escape sequence is read within one call, so feed whole lines.
  void feed(std::string_view bytes);
  // The end of the stream: the last page is handed on.
  void finish();
  // The printouts begun so far that left a mark.
  std::size_t printouts() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The whole stream at once, on continuous paper of `pageLines` lines per sheet.
std::vector<Printout> InterpretPrinterBytes(std::string_view bytes, int printerType, int pageLines);
std::vector<Printout> InterpretPrinterBytes(std::string_view bytes, const Reading& reading);

// A line with a mark: a character other than a blank, or an underline.
bool IsMarked(const PrintedLine& line);

// The title of a printout, from its first page, in CP437: the underlined heading of a result
// printout; the title beside a table's heading box, else the texts in the last cells of the
// heading's second and third lines; else the first line up to a gap of five blanks. Runs of
// blanks become one; empty when the page has no mark.
std::string PrintoutTitle(const PrintedPage& firstPage);

// Tells the calculator's printer output from other files as the bytes come: text, its control
// strings, CR, LF, form feeds, backspace, tabs and the end mark 26 of old copies, in lines of at
// most kLongestLine bytes (their CR counted, not their LF).
class PrinterFileCheck {
 public:
  static constexpr std::size_t kLongestLine = 1000;
  // False from the first byte on that no printer output holds.
  bool accept(std::string_view bytes);
  // Refused for a line longer than kLongestLine, not for a byte.
  bool lineTooLong() const { return !fine_ && lineLength_ > kLongestLine; }

 private:
  std::size_t lineLength_ = 0;
  bool afterEscape_ = false;
  bool fine_ = true;
};

}  // namespace zebri::pdf
