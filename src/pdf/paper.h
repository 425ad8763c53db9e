// The sheets a printout is laid out on: their size, lines per sheet and where the text stands.
#pragma once

#include <optional>
#include <string_view>

#include "pdf/printout.h"

namespace zebri::pdf {

enum class Paper { A4, Letter, Fanfold };

// "a4", "letter" or "fanfold".
std::optional<Paper> PaperOfName(std::string_view name);

// The paper each printer type was fed with: continuous paper of 12 inches for the dot-matrix
// printers (the table pages are laid out for its 72 lines), A4 sheets for the laser printer.
Paper DefaultPaper(int printerType);

inline constexpr double kPointsPerInch = 72;
inline constexpr double kLinePitch = kPointsPerInch / 6;  // 6 lines per inch

// Lengths in points, from the top left corner of the sheet.
struct Sheet {
  double width = 0;
  double height = 0;
  int lines = 0;     // lines that fit on the sheet at 6 lines per inch
  double top = 0;    // top of the first line
  double left = 0;   // left edge of the first column
  double scale = 1;  // horizontal scale that fits the widest line between the side margins
};

Sheet SheetOf(Paper paper);

// The left edge of a position on the line, and the top of a line (0 is the first).
double XOf(const Sheet& sheet, int units);
double LineTop(const Sheet& sheet, int line);
// The width of one character of that pitch.
double CellWidth(const Sheet& sheet, Pitch pitch);

}  // namespace zebri::pdf
