// The sheets a printout is laid out on: their size, lines per sheet and where the text stands.
#pragma once

#include <optional>
#include <string_view>

#include "pdf/printout.h"

namespace zebri::pdf {

enum class Paper { A4, Letter, Fanfold };

// "a4", "letter" or "fanfold".
std::optional<Paper> PaperOfName(std::string_view name);

// The paper when none is asked for: A4, for every printer type.
Paper DefaultPaper(int printerType);

inline constexpr double kPointsPerInch = 72;
inline constexpr double kLinePitch = kPointsPerInch / 6;  // 6 lines per inch

// Lengths in points, from the top left corner of the sheet.
struct Sheet {
  double width = 0;
  double height = 0;
  int lines = 0;     // lines that fit on the sheet (between its margins) at 6 lines per inch
  double top = 0;    // top of the first line
  double left = 0;   // left edge of the first column
  double scale = 1;  // horizontal scale that fits the widest line between the side margins
  // Continuous paper: the printer's lines run from sheet to sheet as it fed them. Otherwise a
  // sheet holds one page of the printout, its lines closer together when they are more than fit.
  bool continuous = false;
};

// A4 and letter keep this much paper free on every side.
inline constexpr double kSheetMargin = 12 * kPointsPerInch / 25.4;

Sheet SheetOf(Paper paper);

// The distance of the lines of a page of that many lines: 6 lines per inch where they fit.
double LinePitchOf(const Sheet& sheet, int pageLines);

// The left edge of a position on the line, and the top of a line (0 is the first) at 6 lines
// per inch or at the pitch given.
double XOf(const Sheet& sheet, int units);
double LineTop(const Sheet& sheet, int line);
double LineTop(const Sheet& sheet, int line, double linePitch);
// The width of one character of that pitch.
double CellWidth(const Sheet& sheet, Pitch pitch);

}  // namespace zebri::pdf
