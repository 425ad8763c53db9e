/*
 * Checks the byte strings that turn screen cells into terminal output, both literally and by their
 * effect. A renderer remembers what it last painted, so successive calls return only the
 * differences, and an unchanged screen gives an empty string. The fake terminal interprets the
 * output, and its glyphs, colours and cursor are compared with the cells; its output must
 * therefore be fed in order and without gaps. Exact strings are checked where shortness matters.
 * Terminals with too few rows or columns get a notice instead of the screen.
 */
#include "platform/terminal_render.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/cp437.h"
#include "platform/fake_terminal.h"
#include "platform/readable.h"

namespace zebri {
namespace {

using test::FakeTerminal;
using test::Readable;

// PC attributes: the low four bits are the foreground, bits 4 to 6 the background and bit 7
// blinks. 0x1F is thus white (15) on blue (1), and 0x4F white on red (4).
constexpr std::uint8_t kNormal = 0x1F, kHighlight = 0x4F, kTitle = 0x1E, kStatus = 0x1A;

// Takes CP437 bytes, one cell per byte, and does not wrap or clip: the caller has to keep the text
// within the row.
void Put(ScreenCells& cells, int row, int col, std::string_view cp437, std::uint8_t attr) {
  for (char c : cp437) cells[CellIndex(row, col++)] = Cell{static_cast<std::uint8_t>(c), attr};
}

// The start screen: double frame, title, menu box, footer, first entry highlighted.
ScreenCells StartScreen() {
  ScreenCells s;
  s.fill(Cell{' ', kNormal});
  // With a corner at either end, 78 double lines fill the 80 columns, and 23 single lines span the
  // menu box from column 28 to 52.
  const std::string dbl(78, '\xCD'), sgl(23, '\xC4');
  Put(s, 1, 1, "\xC9" + dbl + "\xBB", kNormal);
  for (int r : {4, 20}) Put(s, r, 1, "\xCC" + dbl + "\xB9", kNormal);
  Put(s, 22, 1, "\xC8" + dbl + "\xBC", kNormal);
  // Rows 4 and 20 already have their junctions to the cross lines, which the plain sides would
  // overwrite.
  for (int r = 2; r <= 21; ++r)
    if (r != 4 && r != 20) Put(s, r, 1, "\xBA", kNormal), Put(s, r, 80, "\xBA", kNormal);
  Put(s, 2, 26, "ZEBRI-V 93 / V.3.4", kTitle);
  Put(s, 3, 26, Cp437("     gültig ab 01.01.93"), kTitle);
  Put(s, 2, 69, "07.01.1993", kNormal);
  Put(s, 5, 28, "\xDA" + sgl + "\xBF", kNormal);
  Put(s, 19, 28, "\xC0" + sgl + "\xD9", kNormal);
  const char* labels[] = {"Nettolohnberechnung",
                          "Stammdatenerfassung",
                          "Einkommensteuer",
                          "Tabellen drucken",
                          "Netto \xC4\xC4> Brutto",
                          "Bedienungshinweise",
                          "Ende"};
  // Entries stand on every second row, 6 to 18, with box sides alone on the rows between. The last
  // entry has none after it, because row 19 is the bottom edge.
  for (int i = 0; i < 7; ++i) {
    Put(s, 6 + 2 * i, 28, "\xB3", kNormal), Put(s, 6 + 2 * i, 52, "\xB3", kNormal);
    Put(s, 6 + 2 * i, 31, labels[i], kNormal);
    if (i < 6) Put(s, 7 + 2 * i, 28, "\xB3" + sgl + "\xB3", kNormal);
  }
  Put(s, 21, 3, Cp437("Bitte wählen Sie  \x18\x19"), kStatus);
  // Must come after the labels: it overwrites the first one, covering columns 30 to 50 with a
  // blank on either side.
  Put(s, 6, 30, " Nettolohnberechnung ", kHighlight);
  return s;
}

// ANSI colour codes of the PC colours, written out independently of the renderer.
constexpr int kFgCode[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

// Compares what the fake terminal shows with the cells, on the rows it has.
void ExpectShows(const FakeTerminal& term, const ScreenCells& cells, int termRows) {
  EXPECT_TRUE(term.errors().empty()) << term.errors().front();
  int wrong = 0;
  // Rows of the screen that the terminal lacks are left out, as are terminal rows below the
  // screen.
  for (int r = 1; r <= std::min(termRows, kScreenRows); ++r) {
    for (int c = 1; c <= kScreenCols; ++c) {
      const Cell cell = cells[CellIndex(r, c)];
      const auto& t = term.at(r, c);
      // A background code is the foreground code plus 10. Attribute 0x1F therefore expects 97 and
      // 34 + 10 = 44, without blinking.
      const bool same = t.glyph == kCp437Glyphs[cell.ch] && t.fg == kFgCode[cell.attr & 15] &&
                        t.bg == kFgCode[(cell.attr >> 4) & 7] + 10 && t.blink == ((cell.attr & 0x80) != 0);
      // Details are given for the first three wrong cells only, since one slip in the output can
      // shift a whole screen.
      if (!same && ++wrong <= 3)
        ADD_FAILURE() << "row " << r << " col " << c << ": byte " << int(cell.ch) << " attr "
                      << int(cell.attr) << " shows U+" << std::hex << int(t.glyph) << std::dec << " fg "
                      << t.fg << " bg " << t.bg;
    }
  }
}

TEST(SgrTransitionTest, ExactStrings) {
  struct Case {
    // Empty when the terminal's current colours are unknown; the result must then start with a
    // reset.
    std::optional<std::uint8_t> from;
    std::uint8_t to;
    std::string_view sgr;
  };
  // clang-format off
  const Case cases[] = {
      {std::nullopt, 0x07, "\x1b[0;37;40m"},     // unknown: reset, then both colours
      {std::nullopt, 0x1F, "\x1b[0;97;44m"},     // white on blue
      {std::nullopt, 0x8E, "\x1b[0;93;40;5m"},   // blinking yellow on black
      {0x1F, 0x4F, "\x1b[41m"},                  // background blue -> red
      {0x07, 0x01, "\x1b[34m"},                  // PC 1 is blue
      {0x07, 0x04, "\x1b[31m"},                  // PC 4 is red
      {0x07, 0x70, "\x1b[30;47m"},               // dark on light
      {0x07, 0x87, "\x1b[5m"},                   // bit 7 blinks
      {0x87, 0x07, "\x1b[25m"},
      {0x0F, 0xF0, "\x1b[30;47;5m"},             // never a bright background
      {0x1A, 0x1E, "\x1b[93m"},
  };
  // clang-format on
  for (const auto& c : cases) {
    const std::string got = SgrTransition(c.from, c.to);
    EXPECT_EQ(Readable(got), Readable(c.sgr))
        << "from " << (c.from ? int(*c.from) : -1) << " to " << int(c.to);
    // Colours that are already set need no bytes at all.
    EXPECT_EQ(Readable(SgrTransition(c.to, c.to)), "") << "again to " << int(c.to);
  }
}

TEST(SgrTransitionTest, EveryPcColourHasItsAnsiCode) {
  // From an unknown state both colours are written, so each foreground code appears next to black,
  // 40.
  for (int fg = 0; fg < 16; ++fg) {
    const std::string want = "\x1b[0;" + std::to_string(kFgCode[fg]) + ";40m";
    EXPECT_EQ(Readable(SgrTransition(std::nullopt, std::uint8_t(fg))), Readable(want)) << fg;
  }
  for (int bg = 0; bg < 8; ++bg) {
    const std::string want = "\x1b[" + std::to_string(kFgCode[bg] + 10) + "m";
    // Starting from the neighbouring background bg ^ 1 guarantees a change, so exactly one code is
    // due. For bg 4 the step is from 0x57 to 0x47 and gives 31 + 10 = 41.
    EXPECT_EQ(Readable(SgrTransition(0x07 | ((bg ^ 1) << 4), std::uint8_t(0x07 | bg << 4))), Readable(want))
        << bg;
  }
}

TEST(TerminalRendererTest, FirstPaintShowsTheScreenAtTheTopLeft) {
  const ScreenCells screen = StartScreen();
  for (TerminalSize size :
       {TerminalSize{25, 80}, TerminalSize{24, 80}, TerminalSize{22, 80}, TerminalSize{30, 100}}) {
    SCOPED_TRACE(std::to_string(size.cols) + " x " + std::to_string(size.rows));
    TerminalRenderer r;
    FakeTerminal term(size.rows, size.cols);
    term.feed(r.render(screen, CursorState{21, 3, true}, size));
    ExpectShows(term, screen, size.rows);
    EXPECT_TRUE(term.cursorVisible());
    EXPECT_EQ(term.row(), 21);
    EXPECT_EQ(term.col(), 3);
    // Looks at what lies outside the 25 x 80 screen: columns from 81 on beside it and whole rows
    // below it. At 30 x 100 these are columns 81 to 100 and rows 26 to 30. Code 49 is the default
    // background, so the screen's blue must not spill over.
    for (int row = 1; row <= size.rows; ++row)
      for (int col = row <= 25 ? 81 : 1; col <= size.cols; ++col)
        ASSERT_EQ(term.at(row, col).bg, 49) << "outside the screen at " << row << "," << col;
  }
}

TEST(TerminalRendererTest, RandomChangesKeepTheTerminalInStep) {
  for (TerminalSize size : {TerminalSize{25, 80}, TerminalSize{24, 80}}) {
    // A fixed seed per size makes a failing round repeatable.
    std::mt19937 rng(size.rows);
    const std::uint8_t attrs[] = {0x07, 0x1F, 0x4F, 0x1E, 0x9E, 0x70};
    ScreenCells screen = StartScreen();
    TerminalRenderer r;
    FakeTerminal term(size.rows, size.cols);
    for (int round = 0; round < 300; ++round) {
      const int changes = rng() % 40;
      for (int i = 0; i < changes; ++i) {
        Cell& cell = screen[rng() % screen.size()];
        if (rng() % 2) cell.ch = static_cast<std::uint8_t>(rng());
        if (rng() % 2) cell.attr = attrs[rng() % std::size(attrs)];
      }
      const CursorState cursor{int(rng() % 25) + 1, int(rng() % 80) + 1, rng() % 3 != 0};
      // Forces a full repaint every 50th round, in between the differences, to show that both lead
      // to the same picture.
      if (round % 50 == 49) r.invalidate();
      term.feed(r.render(screen, cursor, size));
      SCOPED_TRACE("round " + std::to_string(round));
      ExpectShows(term, screen, size.rows);
      // On 24 rows a cursor in row 25 has no place and has to be hidden.
      const bool visible = cursor.visible && cursor.row <= size.rows;
      ASSERT_EQ(term.cursorVisible(), visible);
      // Packs the position into one number, 21 and 3 becoming 2103; columns stay below 100, so no
      // two positions collide.
      if (visible) { ASSERT_EQ(term.row() * 100 + term.col(), cursor.row * 100 + cursor.col); }
      // Once the terminal is out of step, later rounds would mostly repeat the same failure.
      if (HasFailure()) return;
    }
  }
}

// The expected strings favour the fewest bytes. A one-cell gap in the same colours is rewritten,
// as a blank is shorter than ESC [ C; in other colours it is skipped, which saves switching
// colours twice. After an X in column 10 the cursor stands in column 11, so reaching column 40
// takes 29 steps. For the first column of a row the column number is left out, as in ESC [6H.
TEST(TerminalRendererTest, ChangesGiveShortOutput) {
  struct Case {
    const char* name;
    std::uint8_t attr;                       // of the changed cells, which become 'X'
    std::vector<std::pair<int, int>> cells;  // row, col
    std::string_view out;
  };
  // clang-format off
  const Case cases[] = {
      {"one cell", kNormal, {{5, 10}}, "\x1b[5;10HX"},
      {"one cell in new colours", kHighlight, {{5, 10}}, "\x1b[5;10H\x1b[41mX"},
      {"short gap bridged", kNormal, {{5, 10}, {5, 12}}, "\x1b[5;10HX X"},
      {"gap in other colours moved over", kHighlight, {{5, 10}, {5, 12}},
       "\x1b[5;10H\x1b[41mX\x1b[CX"},
      {"long gap moved over", kNormal, {{5, 10}, {5, 40}}, "\x1b[5;10HX\x1b[29CX"},
      {"next row", kNormal, {{5, 10}, {6, 1}}, "\x1b[5;10HX\x1b[6HX"},
      {"last column then first", kNormal, {{5, 80}, {6, 1}}, "\x1b[5;80HX\x1b[6HX"},
  };
  // clang-format on
  ScreenCells blank;
  blank.fill(Cell{' ', kNormal});
  for (const auto& c : cases) {
    TerminalRenderer r;
    // The result is dropped on purpose: this call only makes the renderer take the blank screen as
    // shown, so the next one returns the changes alone.
    r.render(blank, {}, {25, 80});
    ScreenCells next = blank;
    for (auto [row, col] : c.cells) next[CellIndex(row, col)] = Cell{'X', c.attr};
    EXPECT_EQ(Readable(r.render(next, {}, {25, 80})), Readable(c.out)) << c.name;
    EXPECT_EQ(Readable(r.render(next, {}, {25, 80})), "") << c.name << ", again";
  }
}

TEST(TerminalRendererTest, RowsTheTerminalLacksAreNotWritten) {
  ScreenCells screen = StartScreen();
  TerminalRenderer r;
  FakeTerminal term(24, 80);
  term.feed(r.render(screen, CursorState{24, 1, true}, {24, 80}));
  Put(screen, 25, 1, "Zeile 25", kStatus);
  // Row 25 changed, but a terminal of 24 rows cannot show it, so not even a cursor move may be
  // sent.
  EXPECT_EQ(Readable(r.render(screen, CursorState{24, 1, true}, {24, 80})), "");
  // A cursor on a missing row is hidden.
  term.feed(r.render(screen, CursorState{25, 1, true}, {24, 80}));
  EXPECT_FALSE(term.cursorVisible());
  ExpectShows(term, screen, 24);
}

TEST(TerminalRendererTest, CellBytesReachTheTerminalOnlyAsGlyphs) {
  ScreenCells screen = StartScreen();
  // Lays all 256 byte values out in four rows of 64 from row 6, column 2. Byte 27 falls on row 6,
  // column 29, and byte 255 on row 9, column 65.
  for (int b = 0; b < 256; ++b)
    screen[CellIndex(6 + b / 64, 2 + b % 64)] = Cell{static_cast<std::uint8_t>(b), kNormal};
  // Whole control sequences as cell contents: clearing the screen, setting a title, a line end and
  // leaving the alternate screen. If passed through, they would act on the terminal.
  Put(screen, 11, 2, "\x1b[2J\x1b]0;x\x07\r\n\x1b[?1049l", kNormal);
  TerminalRenderer r;
  FakeTerminal term(25, 80);
  const std::string out = r.render(screen, {}, {25, 80});
  term.feed(out);  // flags every control byte and every sequence it does not expect
  ExpectShows(term, screen, 25);
  EXPECT_EQ(out.find("\x1b]"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[?1049"), std::string::npos);
  // The first and the last match coincide, so there is no second clear from the cells.
  EXPECT_EQ(out.rfind("\x1b[2J"), out.find("\x1b[2J"));  // only the renderer's own clear
  EXPECT_EQ(term.at(6, 2).glyph, U' ');                  // byte 0
  EXPECT_EQ(term.at(6, 29).glyph, U'\u2190');            // byte 27, ESC
  EXPECT_EQ(term.at(9, 65).glyph, U'\u00A0');            // byte 255
}

TEST(TerminalRendererTest, SmallTerminalShowsTheNoticeUntilLargeEnough) {
  const ScreenCells screen = StartScreen();
  // The first two sizes miss the minimum by one column and by one row; 22 x 80 below is just
  // enough.
  for (TerminalSize small : {TerminalSize{25, 79}, TerminalSize{21, 80}, TerminalSize{10, 40}}) {
    SCOPED_TRACE(std::to_string(small.cols) + " x " + std::to_string(small.rows));
    TerminalRenderer r;
    // Paints the normal screen first, so the notice has to replace something already shown.
    r.render(screen, {}, {25, 80});
    const std::string notice = r.render(screen, CursorState{21, 3, true}, small);
    EXPECT_NE(notice.find(kEnlargeNotice), std::string::npos) << Readable(notice);
    EXPECT_EQ(notice.find("Nettolohn"), std::string::npos);
    EXPECT_NE(notice.find("\x1b[?25l"), std::string::npos);
    EXPECT_EQ(r.render(screen, CursorState{21, 3, true}, small), "");
    // This terminal has seen none of the earlier output, so it matches only if leaving the notice
    // repaints the screen in full.
    FakeTerminal term(22, 80);
    term.feed(r.render(screen, {}, {22, 80}));
    ExpectShows(term, screen, 22);
  }
}

TEST(TerminalRendererTest, InvalidateRepaintsEverything) {
  const ScreenCells screen = StartScreen();
  TerminalRenderer r;
  const std::string first = r.render(screen, CursorState{21, 3, true}, {25, 80});
  EXPECT_EQ(r.render(screen, CursorState{21, 3, true}, {25, 80}), "");
  r.invalidate();
  // Comparing with the first output shows that nothing remembered, neither cells, colours nor
  // cursor, shortens the repaint.
  EXPECT_EQ(r.render(screen, CursorState{21, 3, true}, {25, 80}), first);
  // A new size repaints too.
  EXPECT_EQ(r.render(screen, CursorState{21, 3, true}, {30, 100}), first);
}

}  // namespace
}  // namespace zebri
