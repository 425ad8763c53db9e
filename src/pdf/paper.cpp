/*
 * Turns a paper into the measures that place text on it, all in points. SheetOf derives line
 * count, margins and horizontal scale from the size table. The other functions use that Sheet to
 * convert columns and lines to positions, and LinePitchOf has to be asked first when a page may
 * hold more lines than fit. Nothing is kept between calls.
 */
#include "pdf/paper.h"

#include <algorithm>
#include <cmath>

namespace zebri::pdf {
namespace {

constexpr double kMillimetre = kPointsPerInch / 25.4;
constexpr double kSideMargin = kPointsPerInch / 4;

struct PaperSize {
  const char* name;
  Paper paper;
  double width;
  double height;
};

// clang-format off
constexpr PaperSize kPapers[] = {
    {"a4",      Paper::A4,      210 * kMillimetre, 297 * kMillimetre},
    {"letter",  Paper::Letter,  8.5 * kPointsPerInch, 11 * kPointsPerInch},
    {"fanfold", Paper::Fanfold, 240 * kMillimetre, 12 * kPointsPerInch},  // 240 mm x 12 inches
};
// clang-format on

const PaperSize& SizeOf(Paper paper) {
  // The result is used unchecked, so every Paper needs its row in kPapers.
  return *std::find_if(std::begin(kPapers), std::end(kPapers),
                       [&](const PaperSize& p) { return p.paper == paper; });
}

double PointsOf(int units) { return units * kPointsPerInch / kUnitsPerInch; }

}  // namespace

std::optional<Paper> PaperOfName(std::string_view name) {
  for (const PaperSize& p : kPapers) {
    if (name == p.name) return p.paper;
  }
  return std::nullopt;
}

Paper DefaultPaper(int) { return Paper::A4; }

Sheet SheetOf(Paper paper) {
  const PaperSize& size = SizeOf(paper);
  Sheet s;
  s.width = size.width;
  s.height = size.height;
  s.continuous = paper == Paper::Fanfold;
  // Continuous paper is printed from edge to edge, as the printer fed it.
  const double margin = s.continuous ? 0 : kSheetMargin;
  const double side = s.continuous ? kSideMargin : kSheetMargin;
  // The small addition keeps a quotient that should be whole from falling to the number below.
  // Fanfold gives 864 / 12 = 72 lines, A4 about 773.9 / 12, so 64.
  s.lines = static_cast<int>(std::floor((size.height - 2 * margin) / kLinePitch + 1e-9));
  s.top = s.continuous ? (size.height - s.lines * kLinePitch) / 2 : margin;
  const double widest = std::max({PointsOf(LineWidth(Pitch::Normal)), PointsOf(LineWidth(Pitch::Condensed)),
                                  PointsOf(LineWidth(Pitch::Sixteen))});
  // Lines are only ever narrowed, never stretched; the widest pitch decides for all, so columns
  // keep their proportions.
  s.scale = std::min(1.0, (size.width - 2 * side) / widest);
  s.left = (size.width - widest * s.scale) / 2;
  return s;
}

double XOf(const Sheet& sheet, int units) { return sheet.left + PointsOf(units) * sheet.scale; }

double LinePitchOf(const Sheet& sheet, int pageLines) {
  if (sheet.continuous || pageLines <= sheet.lines) return kLinePitch;
  // `top` equals the bottom margin on cut sheets. 70 lines on A4 stand about 11.06 points apart
  // instead of 12.
  return (sheet.height - 2 * sheet.top) / pageLines;
}

double LineTop(const Sheet& sheet, int line) { return LineTop(sheet, line, kLinePitch); }

double LineTop(const Sheet& sheet, int line, double linePitch) { return sheet.top + line * linePitch; }

double CellWidth(const Sheet& sheet, Pitch pitch) { return PointsOf(Advance(pitch)) * sheet.scale; }

}  // namespace zebri::pdf
