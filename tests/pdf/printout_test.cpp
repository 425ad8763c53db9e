// The printer stream read into printouts, pages and lines: the calculator's printouts in both
// printer families, page lengths, printout boundaries, line widths and unknown sequences.
#include "pdf/printout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/paper.h"
#include "platform/cp437.h"
#include "printouts.h"
#include "real_tables.h"
#include "tables.h"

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
  for (int lines : {72, 70, 66}) {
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
  // A laser printout cut short by a printer error sends no page end: the next one begins where
  // it sets its pitch, two lines below its start.
  const std::string laserResult = AsLaser(DaysResult());
  std::string cutShort = laserResult;
  for (int n = 0; n < 10; ++n) cutShort.resize(cutShort.rfind("\r\n", cutShort.size() - 3) + 2);
  for (const std::string& next : {AsLaser(MonthTable()), laserResult}) {
    for (int type : {0, 3}) {
      SCOPED_TRACE("cut short, type " + std::to_string(type));
      const std::vector<Printout> printouts = InterpretPrinterBytes(cutShort + next, type, 72);
      ASSERT_EQ(printouts.size(), 2u);
      EXPECT_EQ(TextOf(printouts[0].pages[0]), Slice(PrintedLines(cutShort), 0, 72));
      EXPECT_EQ(TextOf(printouts[1].pages[0]), Slice(PrintedLines(next), 0, 72));
    }
  }
  // A laser string that shares its line with text: the printout begins two lines above it on
  // continuous paper, its page at that line.
  const std::string sharing = "eins\r\n\r\n\r\n\x1b(s16.66Hzwei\r\n";
  for (bool pages : {false, true}) {
    const std::vector<Printout> p = InterpretPrinterBytes(sharing, Reading{0, 72, pages});
    ASSERT_EQ(p.size(), 2u);
    const std::vector<std::string> expected =
        pages ? std::vector<std::string>{"zwei"} : std::vector<std::string>{"", "", "zwei"};
    EXPECT_EQ(TextOf(p[1].pages[0]), expected);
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

// Pages of the printout: each begins with its heading, whatever its number of lines (the income
// table's are 73, the first pages longer by their set-up lines), and holds whole rows.
// The print run's own tables: every page of the printout begins with the heading.
TEST(Interpret, PagesOfRealTables) {
  struct Case {
    const char* name;
    double table, from, to;
    std::size_t pages;
  };
  const std::vector<Case> cases = {
      {"year table", 4, 0, 54 * 29, 3},
      {"Grundtabelle", 9, 0, 5616 + 54 * 125, 3},
      {"special day table", 6, 0, 0.15 * 12, 2},
  };
  for (const Case& c : cases) {
    for (int type : {1, 3}) {
      SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(type));
      const std::string bytes = testing::PrintedTable(c.table, c.from, c.to, type);
      const std::vector<Printout> printouts = InterpretPrinterBytes(bytes, Reading{0, 72, true});
      ASSERT_EQ(printouts.size(), 1u);
      ASSERT_EQ(printouts[0].pages.size(), c.pages);
      const std::string heading = TextOf(printouts[0].pages[0].lines[0]);
      EXPECT_EQ(heading.substr(0, 1), "\xda");
      for (const PrintedPage& page : printouts[0].pages) {
        EXPECT_EQ(TextOf(page.lines[0]), heading);
        EXPECT_LE(page.lines.size(), 64u);
      }
    }
  }
}

TEST(Interpret, PagesOfThePrintout) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int type;
    std::vector<std::size_t> rowsPerPage;
    std::size_t linesPerRow;
    std::size_t setUp;  // lines before the first heading
    std::size_t gap;    // empty lines between the last row of a page and the next heading
  };
  const std::vector<Case> cases = {
      {"wage table", testing::WageTableLines(30, 1), 1, {12, 12, 6}, 5, 3, 9},
      {"wage table, laser", testing::WageTableLines(13, 3), 3, {12, 1}, 5, 3, 9},
      {"income table", testing::IncomeTableLines(130, 1), 1, {59, 59, 12}, 1, 5, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = testing::Joined(c.lines);
    const std::vector<std::string> printed = PrintedLines(bytes);
    for (int type : {0, c.type}) {
      const std::vector<Printout> printouts = InterpretPrinterBytes(bytes, Reading{type, 72, true});
      ASSERT_EQ(printouts.size(), 1u);
      const std::vector<PrintedPage>& pages = printouts[0].pages;
      ASSERT_EQ(pages.size(), c.rowsPerPage.size());
      std::size_t at = c.setUp;
      for (std::size_t n = 0; n < pages.size(); ++n) {
        SCOPED_TRACE(n);
        // The heading and the rows (without the empty line that ends the last one), no more.
        const std::size_t count = 4 + c.rowsPerPage[n] * c.linesPerRow - (c.linesPerRow == 5 ? 1 : 0);
        EXPECT_EQ(TextOf(pages[n]), Slice(printed, at, count));
        EXPECT_EQ(TextOf(pages[n].lines[0]), RightTrimmed(printed[c.setUp]));
        at += count + c.gap;
      }
    }
  }
}

// A file that holds printouts of both families in any order: each read with its own strings,
// starting at the top of its sheet, and no control string on paper.
TEST(Interpret, EachPrintoutInItsOwnFamily) {
  struct Part {
    const char* name;
    std::string bytes;
    Pitch pitch;
  };
  const std::vector<Part> parts = {
      {"dot result", DaysResult(), Pitch::Normal},
      {"laser table", AsLaser(MonthTable()), Pitch::Sixteen},
      {"dot table", MonthTable(), Pitch::Condensed},
      {"laser result", AsLaser(NetResult()), Pitch::Sixteen},
  };
  const std::vector<std::vector<int>> orders = {{0, 1, 2, 3}, {1, 0, 3, 2}, {3, 1, 0, 2}, {2, 3, 1, 0}};
  for (const std::vector<int>& order : orders) {
    std::string bytes;
    for (int i : order) bytes += parts[i].bytes;
    for (bool pages : {false, true}) {
      SCOPED_TRACE(::testing::PrintToString(order) + (pages ? " pages" : " sheets"));
      const std::vector<Printout> printouts = InterpretPrinterBytes(bytes, Reading{0, 72, pages});
      ASSERT_EQ(printouts.size(), order.size());
      for (std::size_t n = 0; n < order.size(); ++n) {
        const Part& part = parts[order[n]];
        SCOPED_TRACE(part.name);
        std::vector<std::string> expected = Slice(PrintedLines(part.bytes), 0, 72);
        std::vector<std::string> got = TextOf(printouts[n].pages[0]);
        if (pages) {  // the page begins at its first mark
          expected.erase(expected.begin(), std::find_if(expected.begin(), expected.end(),
                                                        [](const std::string& l) { return !l.empty(); }));
          got.resize(std::min(got.size(), expected.size()));
          expected.resize(got.size());
        }
        EXPECT_EQ(got, expected);
        for (const PrintedChar& ch : AllChars(printouts[n])) ASSERT_EQ(ch.pitch, part.pitch);
      }
    }
  }
  // One type forced: the strings of the other family leave no text either.
  const std::string laser = AsLaser(DaysResult()) + AsLaser(MonthTable());
  for (int type : {1, 2}) {
    for (const Printout& printout : InterpretPrinterBytes(laser, type, 72)) {
      for (const PrintedPage& page : printout.pages) {
        for (const std::string& line : TextOf(page)) {
          EXPECT_EQ(line.find("dD"), std::string::npos) << line;
          EXPECT_EQ(line.find("d@"), std::string::npos) << line;
          EXPECT_EQ(line.find("16.66"), std::string::npos) << line;
        }
      }
    }
  }
}

TEST(Interpret, TitleOfAPrintout) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string title;
  };
  const std::vector<Case> cases = {
      {"heading", DaysResult(), "Lohn Mai 93"},
      {"laser heading", AsLaser(DaysResult()), "Lohn Mai 93"},
      {"no heading", NetResult(), "Steuertabelle : Monat '93"},
      {"wage table", MonthTable(), "allgemeine Tabelle Monat '93"},
      {"income table", testing::Joined(testing::IncomeTableLines(3, 1)), "Einkommensteuer 93 Grundtabelle"},
      {"plain text", "  Erste Zeile       und mehr\r\n", "Erste Zeile"},
  };
  for (const Case& c : cases) {
    for (bool pages : {false, true}) {
      const std::vector<Printout> p = InterpretPrinterBytes(c.bytes, Reading{0, 72, pages});
      ASSERT_EQ(p.size(), 1u) << c.name;
      EXPECT_EQ(PrintoutTitle(p[0].pages[0]), c.title) << c.name;
    }
  }
}

TEST(Interpret, WhatIsAPrinterFile) {
  struct Case {
    const char* name;
    std::string bytes;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"dot printouts", DaysResult() + MonthTable(), true},
      {"laser printouts", AsLaser(DaysResult()) + AsLaser(MonthTable()), true},
      {"a line of 1000", std::string(999, 'x') + "\r\n", true},  // its CR counted
      {"old end mark", "Text\r\n\x1a", true},
      {"a line of 1001", std::string(1000, 'x') + "\r\n", false},
      {"NUL", std::string("Text\0", 5), false},
      {"other control byte", "Text\x01\r\n", false},
      {"PDF",
       "%PDF-1.5\n%\xb5\xed\xae\xfb\n3 0 obj\n<< /Length 4 0 R\n   /Filter /FlateDecode\n>>\nstream\nx\x9c\x03",
       false},
  };
  for (const Case& c : cases) {
    PrinterFileCheck whole, bytewise;
    EXPECT_EQ(whole.accept(c.bytes), c.accepted) << c.name;
    bool all = true;
    for (char b : c.bytes) all = bytewise.accept(std::string_view(&b, 1)) && all;
    EXPECT_EQ(all, c.accepted) << c.name;
    if (!c.accepted) {
      EXPECT_FALSE(bytewise.accept("Text\r\n")) << c.name;  // and stays refused
    }
  }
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
