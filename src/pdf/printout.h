// The bytes a printer received, laid out as the printed pages: lines of CP437 characters with
// their pitch and underline, as the paper would have shown them.
#pragma once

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

// The printer type whose control strings occur last in the stream (so that the last printout
// is read right when the type was changed between printouts); 1 when none occurs.
int RecognisePrinterType(std::string_view bytes);

// Reads the stream as a printer of that type would: its control strings, CR, LF, form feeds,
// backspace and tabs; the line wraps past its width and a new sheet starts after `pageLines`
// lines. Other control bytes and unknown escape sequences leave no mark. A printout begins at
// the reset string when the one before has left a mark; with type 3 (whose reset is empty) a
// form feed ends the printout at the end of its line. Sheets without a mark are left out, and
// so are printouts without one.
std::vector<Printout> InterpretPrinterBytes(std::string_view bytes, int printerType, int pageLines);

}  // namespace zebri::pdf
