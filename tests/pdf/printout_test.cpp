// The printer stream read into printouts, pages and lines: the calculator's printouts in both
// printer families, page lengths, printout boundaries, line widths and unknown sequences.
#include "pdf/printout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/paper.h"
#include "printouts.h"

namespace zebri::pdf {
namespace {

using namespace std::literals;

using testing::AsLaser;
using testing::DaysResult;
using testing::MonthTable;
using testing::NetResult;
using testing::PrintedLines;
using testing::RightTrimmed;

// The line as the paper shows it, one character per column of its pitch.
std::string TextOf(const PrintedLine& line) {
  std::string text;
  for (const PrintedChar& c : line.chars) {
    const std::size_t column = c.x / Advance(c.pitch);
    if (text.size() <= column) text.resize(column + 1, ' ');
    text[column] = IsBlank(c.byte) ? ' ' : static_cast<char>(c.byte);
  }
  return RightTrimmed(text);
}

std::vector<std::string> TextOf(const PrintedPage& page) {
  std::vector<std::string> lines;
  for (const PrintedLine& line : page.lines) lines.push_back(TextOf(line));
  return lines;
}

// The lines from `first` on, `count` of them, without the empty ones at the end.
std::vector<std::string> Slice(const std::vector<std::string>& lines, std::size_t first, std::size_t count) {
  std::vector<std::string> out(lines.begin() + first, lines.begin() + std::min(lines.size(), first + count));
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

std::vector<PrintedChar> AllChars(const Printout& printout) {
  std::vector<PrintedChar> chars;
  for (const PrintedPage& page : printout.pages) {
    for (const PrintedLine& line : page.lines)
      chars.insert(chars.end(), line.chars.begin(), line.chars.end());
  }
  return chars;
}

TEST(Interpret, ResultPrintoutInEachFamily) {
  struct Case {
    const char* name;
    std::string bytes;
    int type;
    Pitch pitch;
  };
  const std::vector<Case> cases = {
      {"EPSON", DaysResult(), 1, Pitch::Normal},
      {"IBM", DaysResult(), 2, Pitch::Normal},
      {"HP Laserjet", AsLaser(DaysResult()), 3, Pitch::Sixteen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Printout> printouts = InterpretPrinterBytes(c.bytes, c.type, 72);
    ASSERT_EQ(printouts.size(), 1u);
    ASSERT_EQ(printouts[0].pages.size(), 1u);
    const PrintedPage& page = printouts[0].pages[0];
    EXPECT_EQ(TextOf(page), Slice(PrintedLines(c.bytes), 0, 72));
    ASSERT_GT(page.lines.size(), 6u);
    EXPECT_EQ(TextOf(page.lines[4]), "Lohn Mai 93");
    for (std::size_t n = 0; n < page.lines.size(); ++n) {
      for (const PrintedChar& ch : page.lines[n].chars) {
        EXPECT_EQ(ch.underline, n == 4) << "line " << n + 1 << " x " << ch.x;
        EXPECT_EQ(ch.pitch, c.pitch);
      }
    }
  }
}

// 90 lines: 3 of set-up, 4 of heading, 12 rows of 5 lines, 8 empty ones, then the heading
// again and 2 rows. The sheet ends after its number of lines; no form feed comes.
TEST(Interpret, TableBreaksAfterTheLinesOfTheSheet) {
  const std::vector<std::string> printed = PrintedLines(MonthTable());
  ASSERT_EQ(printed.size(), 90u);
  for (Paper paper : {Paper::Fanfold, Paper::A4, Paper::Letter}) {
    const int lines = SheetOf(paper).lines;
    SCOPED_TRACE(lines);
    const std::vector<Printout> printouts = InterpretPrinterBytes(MonthTable(), 1, lines);
    ASSERT_EQ(printouts.size(), 1u);
    const std::vector<PrintedPage>& pages = printouts[0].pages;
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(TextOf(pages[0]), Slice(printed, 0, lines));
    EXPECT_EQ(TextOf(pages[1]), Slice(printed, lines, lines));
    for (const PrintedChar& ch : AllChars(printouts[0])) ASSERT_EQ(ch.pitch, Pitch::Condensed);
  }
  EXPECT_EQ(SheetOf(Paper::Fanfold).lines, 72);
  EXPECT_EQ(SheetOf(Paper::A4).lines, 70);
  EXPECT_EQ(SheetOf(Paper::Letter).lines, 66);
}

TEST(Interpret, PrintoutsStartAtTheResetOrAfterTheLaserPageEnd) {
  const std::string dot = DaysResult() + MonthTable() + NetResult();
  const std::string laser = AsLaser(DaysResult()) + AsLaser(MonthTable()) + AsLaser(NetResult());
  for (auto [bytes, type] : {std::pair{dot, 1}, {laser, 3}}) {
    SCOPED_TRACE(type);
    const std::vector<Printout> printouts = InterpretPrinterBytes(bytes, type, 72);
    ASSERT_EQ(printouts.size(), 3u);
    EXPECT_EQ(printouts[0].pages.size(), 1u);
    EXPECT_EQ(printouts[1].pages.size(), 2u);
    EXPECT_EQ(printouts[2].pages.size(), 1u);
    // Each printout starts at the top of its sheet, as the first one does.
    EXPECT_EQ(TextOf(printouts[1].pages[0]), Slice(PrintedLines(MonthTable()), 0, 72));
    EXPECT_EQ(TextOf(printouts[2].pages[0]), Slice(PrintedLines(NetResult()), 0, 72));
  }
  // The income tax table resets the printer once more after its set-up, before anything is
  // printed: still one printout, in normal pitch from there on, its sheet starting there.
  const std::string income = "\x1b@\r\n\x1b\x0f\r\n\r\n\x1b@\r\n\r\nEinkommen\r\n";
  const std::vector<Printout> printouts = InterpretPrinterBytes(income, 1, 72);
  ASSERT_EQ(printouts.size(), 1u);
  ASSERT_EQ(printouts[0].pages.size(), 1u);
  EXPECT_EQ(TextOf(printouts[0].pages[0]), (std::vector<std::string>{"", "", "Einkommen"}));
  EXPECT_EQ(printouts[0].pages[0].lines[2].chars[0].pitch, Pitch::Normal);
}

// Without a reset, printouts of type 3 that are not ended by their form feed run on.
TEST(Interpret, FormFeedsOfDotPrintersOnlyStartASheet) {
  const std::vector<Printout> dot = InterpretPrinterBytes("eins\r\n\f\r\nzwei\r\n\f\r\n", 1, 72);
  ASSERT_EQ(dot.size(), 1u);
  ASSERT_EQ(dot[0].pages.size(), 2u);
  EXPECT_EQ(TextOf(dot[0].pages[1]), (std::vector<std::string>{"", "zwei"}));
  // Text after the laser printer's form feed on the same line keeps the printout going.
  const std::vector<Printout> laser = InterpretPrinterBytes("eins\fzwei\r\n\f\r\ndrei\r\n", 3, 72);
  ASSERT_EQ(laser.size(), 2u);
  EXPECT_EQ(laser[0].pages.size(), 2u);
  EXPECT_EQ(TextOf(laser[1].pages[0]), (std::vector<std::string>{"drei"}));
}

TEST(Interpret, LinesWrapPastTheirWidth) {
  struct Case {
    const char* name;
    int type;
    std::string code;
    std::size_t count;
    std::size_t firstLine;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"normal",      1, "",                81,  80},
      {"condensed",   1, "\x1b\x0f",        141, 140},
      {"condensed",   1, "\x1b\x0f",        140, 140},
      {"16.66 pitch", 3, "\x1b(s16.66H",    141, 140},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + std::to_string(c.count));
    const std::vector<Printout> p =
        InterpretPrinterBytes(c.code + std::string(c.count, 'x') + "\r\n", c.type, 72);
    ASSERT_EQ(p.size(), 1u);
    const std::vector<std::string> lines = TextOf(p[0].pages[0]);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].size(), c.firstLine);
    EXPECT_EQ(lines.size(), c.count > c.firstLine ? 2u : 1u);
  }
}

// What lands on the line "A", the sequence or control bytes, "Z".
TEST(Interpret, UnknownSequencesAndControlBytes) {
  struct Case {
    int type;
    std::string_view bytes;
    std::string text;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {1, "A\x1b" "EZ"sv,                  "AZ"},  // bold
      {1, "A\x1bW\x01Z"sv,                 "AZ"},  // double width, one parameter
      {1, "A\x1b" "C\x00\x0cZ"sv,          "AZ"},  // page length in inches
      {1, "A\x1bK\x03\x00xyzZ"sv,          "AZ"},  // bit image with its data
      {1, "A\x1b*\x21\x01\x00xyzZ"sv,      "AZ"},  // 24-dot image: 3 bytes a column
      {1, "A\x1b" "D\x08\x10\x00Z"sv,      "AZ"},  // tab stops up to NUL
      {1, "A\x1b(U\x01\x00\x0aZ"sv,        "AZ"},  // extended command with its data
      {1, "A\x1b(s16.66HZ"sv,              "AZ"},  // the laser printer's pitch
      {3, "A\x1b(s3BZ"sv,                  "AZ"},  // bold
      {3, "A\x1b&l1o66PZ"sv,               "AZ"},  // combined parameters
      {3, "A\x1b(10UZ"sv,                  "AZ"},  // symbol set, no group letter
      {3, "A\x1b*b3Wxyz" "Z"sv,            "AZ"},  // raster data announced by W
      {3, "A\x1b" "EZ"sv,                  "AZ"},
      {3, "\x1b-1\rAZ"sv,                  "AZ"},  // the dot printers' underline
      {3, "A\x1b@Z"sv,                     "AZ"},  // and their reset
      {1, "A\x07\x0e\x7fZ"sv,              "AZ"},  // other control bytes
      {1, "A\tZ"sv,                        "A       Z"},
      {1, "AB\bZ"sv,                       "AZ"},
      {1, "AB\rZ"sv,                       "ZB"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
    const std::vector<Printout> p = InterpretPrinterBytes(c.bytes, c.type, 72);
    ASSERT_EQ(p.size(), 1u);
    ASSERT_EQ(p[0].pages.size(), 1u);
    EXPECT_EQ(TextOf(p[0].pages[0]), std::vector<std::string>{c.text});
  }
}

TEST(Interpret, NothingPrintedIsNoPrintout) {
  for (std::string bytes : {std::string(), std::string("\x1b@\r\n\r\n\x1b-1\r\n\r\n\x1b-0\r\n\xff  \xff\r\n"),
                            std::string("\r\n\f\r\n\x1b(s16.66H\r\n\f")}) {
    EXPECT_TRUE(InterpretPrinterBytes(bytes, RecognisePrinterType(bytes), 72).empty());
  }
}

TEST(Interpret, PrinterTypeFromTheStream) {
  struct Case {
    const char* name;
    std::string bytes;
    int type;
  };
  const std::vector<Case> cases = {
      {"EPSON or IBM", DaysResult(), 1},
      {"HP Laserjet", AsLaser(DaysResult()), 3},
      {"no control strings", "Text\r\n", 1},
      {"changed to HP", DaysResult() + AsLaser(NetResult()), 3},
      {"changed back", AsLaser(NetResult()) + DaysResult(), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(RecognisePrinterType(c.bytes), c.type) << c.name;
}

// The widest line of any pitch stands inside the side margins, and every line on the sheet.
TEST(Sheet, TheWidestLineAndEveryLineFit) {
  for (Paper paper : {Paper::A4, Paper::Letter, Paper::Fanfold}) {
    const Sheet s = SheetOf(paper);
    EXPECT_GE(s.left, 17.9);
    for (Pitch pitch : {Pitch::Normal, Pitch::Condensed, Pitch::Sixteen}) {
      EXPECT_LE(XOf(s, LineWidth(pitch)), s.width - 17.9);
    }
    EXPECT_GE(LineTop(s, 0), 0);
    EXPECT_LE(LineTop(s, s.lines), s.height);
  }
}

}  // namespace
}  // namespace zebri::pdf
