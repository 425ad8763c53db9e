// The table print run: first rows and range ends, page breaks, headings, one frozen printout,
// the F3 pause, printer failures, and the wage case given back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "platform/run_error.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"
#include "table_fixture.h"
#include "tables/table_rows.h"
#include "text/number_text.h"
#include "ui/error_handler.h"

namespace zebri {
namespace {

using testing::FileSizeLimit;
using testing::kF3;
using testing::TableFixture;
using testing::TempDir;

// Set-up lines (reset, condensed, pitch) and the heading before the first wage row.
constexpr std::size_t kWageRowsStart = 7;
// Set-up, reset and pitch again, and the heading before the first income row.
constexpr std::size_t kIncomeRowsStart = 9;

// The amount of each wage table row ("I,IV" in columns 11 to 16 of its first line).
std::vector<std::string> RowAmounts(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (l.size() > 16 && l.compare(10, 6, " I,IV ") == 0) out.push_back(l.substr(0, 10));
  return out;
}

std::string IncomeLine(double from, double to, double tax) {
  return FormatMasked("#############", from) + std::string(7, ' ') + FormatMasked("#############", to) +
         std::string(5, ' ') + FormatMasked("############", tax);
}

TEST(PrintTable, WageTableRowsFromAndTo) {
  struct Case {
    double table, from, to;
    std::vector<std::string> rows;
  };
  // clang-format off
  const Case cases[] = {
      {1, 1000, 1010, {"   1003.65", "   1008.15", "   1012.65"}},
      {1, 1003.65, 1003.65, {"   1003.65"}},
      {1, 1003.66, 1003.66, {"   1008.15"}},
      {1, 0, 0, {"      0.15"}},
      {2, 0, 0, {"      0.14"}},
      {3, 0, 0, {"      0.02"}},
      {4, 0, 0, {"      1.99"}},
      {1, 2000, 1000, {"   2002.65"}},  // von above bis: one row
      {4, 10000, 10000, {"  10045.99"}},
      {6, 0, 0.3, {"      0.14", "      0.29", "      0.44"}},
      {7, 100, 102, {"    100.82", "    101.87", "    102.92"}},
      {8, -100, -50, {"    -52.01", "      1.99"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.table << ": " << c.from << " to " << c.to);
    TableFixture f;
    EXPECT_EQ(f.print(c.table, c.from, c.to), Target::StartScreen);
    EXPECT_EQ(RowAmounts(f.lines()), c.rows);
    EXPECT_EQ(f.lines().size(), kWageRowsStart + 5 * c.rows.size() + 1);
    EXPECT_EQ(f.lines().back(), "\x0c");
  }
}

TEST(PrintTable, IncomeTableRowsFromAndTo) {
  struct Case {
    double table, from, to;
    std::vector<std::string> rows;
  };
  // clang-format off
  const Case cases[] = {
      {9, 0, 5700, {IncomeLine(5616, 5669, 0), IncomeLine(5670, 5723, 10), IncomeLine(5724, 5777, 20)}},
      {10, 0, 0, {IncomeLine(11232, 11339, 0)}},
      {9, 20000, 20000, {IncomeLine(19980, 20033, 2943)}},
      {10, 50000, 50000, {IncomeLine(49896, 50003, 8208)}},
      {9, 120000, 120096, {IncomeLine(119988, 120041, 40751), IncomeLine(120042, 120095, 40780),
                           IncomeLine(120096, 120149, 40808)}},
      {9, 8200, 100, {IncomeLine(8154, 8207, 482)}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.table << ": " << c.from << " to " << c.to);
    TableFixture f;
    EXPECT_EQ(f.print(c.table, c.from, c.to), Target::StartScreen);
    const std::vector<std::string> lines = f.lines();
    ASSERT_EQ(lines.size(), kIncomeRowsStart + c.rows.size() + 1);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + kIncomeRowsStart, lines.end() - 1), c.rows);
  }
}

TEST(PrintTable, HeadingLines) {
  struct Case {
    double table;
    std::string line3End;  // UTF-8
    std::size_t line3Length;
    std::size_t otherLength;
  };
  // clang-format off
  const Case cases[] = {
      {1, "║ Kl.│   0,5    │    1     │   1,5    │     2    │   2,5    │    3     │   allgemeine Tabelle   Monat   '93", 133, 98},
      {6, "║ Kl.│   0,5    │    1     │   1,5    │     2    │   2,5    │    3     │   besondere Tabelle    Tag    '93", 132, 98},
      {4, "allgemeine Tabelle   Jahr    '93", 133, 98},
      {9, "│      von               bis     │ Grundtabelle      │", 54, 54},
      {10, "│      von               bis     │ Splittingtabelle  │", 54, 54},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    TableFixture f;
    f.print(c.table, 0, 0);
    const std::vector<std::string> lines = f.lines();
    const std::size_t first = c.table <= 8 ? kWageRowsStart - 4 : kIncomeRowsStart - 4;
    const std::string line3 = Utf8FromCp437(lines[first + 2]);
    EXPECT_EQ(line3.substr(line3.size() - c.line3End.size()), c.line3End);
    EXPECT_EQ(lines[first + 2].size(), c.line3Length);
    for (std::size_t i : {0, 1, 3}) EXPECT_EQ(lines[first + i].size(), c.otherLength) << i;
    if (c.table <= 8) { EXPECT_EQ(Utf8FromCp437(lines[first].substr(0, 12)), "┌─────────┬─"); }
  }
}

// The printer set-up of each printer type, and the income tables' second reset and pitch.
TEST(PrintTable, PrinterCodesEachOnALineOfItsOwn) {
  TableFixture f;
  SetPrinterCodes(f.codes, 1);
  f.print(9, 0, 0);
  const std::vector<std::string> lines = f.lines();
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "\x1b@");
  EXPECT_EQ(lines[1], "\x1b\x0f");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "\x1b@");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[10], "");  // page end
  EXPECT_EQ(f.sink.opens, 1);
  EXPECT_EQ(f.sink.closes, 1);
  EXPECT_EQ(f.printer.width(), 140);
}

TEST(PrintTable, PageBreaks) {
  {
    SCOPED_TRACE("wage table: 14 rows");
    TableFixture f;
    f.print(1, 0, 0.15 + 4.5 * 13);
    const std::vector<std::string> lines = f.lines();
    EXPECT_EQ(RowAmounts(lines).size(), 14u);
    const std::size_t pageEnd = kWageRowsStart + 12 * 5;
    for (std::size_t i = pageEnd; i < pageEnd + 8; ++i) EXPECT_EQ(lines[i], "") << i;
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(lines[pageEnd + 8 + i], lines[kWageRowsStart - 4 + i]);
    EXPECT_EQ(lines[pageEnd + 12].substr(0, 10), "     54.15");
    EXPECT_EQ(lines.size(), pageEnd + 12 + 2 * 5 + 1);
  }
  {
    SCOPED_TRACE("income table: 60 rows");
    TableFixture f;
    f.print(9, 5616, 5616 + 54 * 59);
    const std::vector<std::string> lines = f.lines();
    const std::size_t pageEnd = kIncomeRowsStart + 59;
    EXPECT_EQ(lines[pageEnd - 1].substr(0, 13), FormatMasked("#############", 5616 + 54 * 58));
    for (std::size_t i = pageEnd; i < pageEnd + 10; ++i) EXPECT_EQ(lines[i], "") << i;
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(lines[pageEnd + 10 + i], lines[kIncomeRowsStart - 4 + i]);
    EXPECT_EQ(lines[pageEnd + 14], IncomeLine(5616 + 54 * 59, 5616 + 54 * 60 - 1, 606));
    EXPECT_EQ(lines.size(), pageEnd + 14 + 1 + 1);
  }
}

std::string Expected(const std::string& name) {
  std::ifstream in(std::string(ZEBRI_TABLES_DATA) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A general month table over a page break, with the EPSON codes. Rows 3001.65 hold the wage
// tax of 3000 DM: 441.50 in class I, 246.25 in class II and 398.33 in class IV with one child.
TEST(PrintTable, MonthTablePrintout) {
  TableFixture f;
  SetPrinterCodes(f.codes, 1);
  f.print(1, 2950, 3010);
  const std::string expected = Expected("month_2950_3010.prn");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(f.sink.bytes, expected);
  const std::vector<std::string> lines = f.lines();
  const std::size_t row = kWageRowsStart + 11 * 5;
  EXPECT_EQ(lines[row].substr(0, 26), "   3001.65 I,IV     441.50");
  EXPECT_EQ(lines[row + 1].substr(43, 10), "    246.25");
  EXPECT_EQ(lines[row + 3].substr(43, 10), "    398.33");
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(lines[row + i].size(), 97u);
}

// Where a poll finds F3: after the set-up and the heading, in the first row's cells, and in the
// middle of the first row's first line.
constexpr int kPollsBeforeCells = 2 * (3 + 4);
constexpr int kPollsInCells = kPollsBeforeCells + 10;
constexpr int kPollsInLine = kPollsBeforeCells + 28 + 5;

TEST(PrintTable, PauseAndGoOn) {
  TableFixture plain;
  plain.print(2, 0, 0.6);
  struct Case {
    const char* name;
    int quietPolls;
    std::vector<Key> keys;
  };
  // clang-format off
  const Case cases[] = {
      {"in the cells", kPollsInCells, {Key::Char('x'), Key::Char('W')}},
      {"in a line", kPollsInLine, {Key::Char('w')}},
      {"F3 during the pause pauses again", kPollsInCells, {kF3, Key::Char('W'), Key::Char('q'), Key::Char('W')}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableFixture f;
    f.dev.quietPolls = c.quietPolls;
    f.dev.pollKeys.push_back(kF3);
    for (Key k : c.keys) f.dev.press(k);
    EXPECT_EQ(f.print(2, 0, 0.6), Target::StartScreen);
    EXPECT_TRUE(f.dev.keys.empty());
    EXPECT_EQ(f.sink.bytes, plain.sink.bytes);
    EXPECT_EQ(f.footer(), Utf8FromCp437(StopLine()));
    EXPECT_EQ(f.con.attrAt(21, 3), AttributeOf(14, 1));  // title colours after W
    EXPECT_FALSE(f.con.cursorVisible());
    EXPECT_EQ(f.dev.beeps, 0);
  }
}

TEST(PrintTable, PauseAndAbort) {
  struct Case {
    const char* name;
    int quietPolls;
    std::size_t completeLines;  // lines ended before the page end
    std::string lastLine;       // the page end, after what the line in progress holds
  };
  // clang-format off
  const Case cases[] = {
      {"in the cells", kPollsInCells, kWageRowsStart, "\x0c"},
      {"in a line", kPollsInLine, kWageRowsStart, "      0.14 I,IV       0.00    I       0.00\x0c"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableFixture f;
    f.wageCase.taxClass = 4;
    const WageCase before = f.wageCase;
    f.dev.quietPolls = c.quietPolls;
    f.dev.pollKeys.push_back(kF3);
    f.dev.press(Key::Char('a'));
    EXPECT_EQ(f.print(2, 0, 100), Target::StartScreen);
    const std::vector<std::string> lines = f.lines();
    ASSERT_EQ(lines.size(), c.completeLines + 1);
    EXPECT_EQ(lines.back(), c.lastLine);
    EXPECT_EQ(f.wageCase, before);
    EXPECT_EQ(f.footer(), Utf8FromCp437(AbortContinueLine()));
    EXPECT_EQ(f.con.attrAt(21, 3), AttributeOf(10, 1));
    EXPECT_EQ(f.printer.width(), 140);
  }
}

// Steps that pass no look at the keyboard are taken together: looked at every few steps, a run
// that F3 and "A" end at a given step has printed the same bytes and left the same wage result
// as one looked at every step, and a whole run prints the same bytes at any pace.
TEST(PrintTable, PaceOfTheLooksChangesNoByte) {
  for (int pace : {3, 16, 64}) {
    for (int polls : {-1, 0, 1, 2, 7, 11, 30}) {  // F3 and "A" at this look; -1: none
      SCOPED_TRACE(::testing::Message() << "pace " << pace << ", look " << polls);
      TableFixture every, paced;
      paced.screens.keyLook = {pace, std::chrono::microseconds(0)};
      if (polls >= 0) {
        // A look every `pace` steps from the first: look k at step 1 + k * pace.
        every.dev.quietPolls = polls * pace;
        paced.dev.quietPolls = polls;
        for (TableFixture* f : {&every, &paced}) {
          f->dev.pollKeys.push_back(kF3);
          f->dev.press(Key::Char('a'));
        }
      }
      every.print(1, 1000, 1100);
      paced.print(1, 1000, 1100);
      EXPECT_EQ(paced.sink.bytes, every.sink.bytes);
      EXPECT_EQ(paced.result, every.result);
    }
  }
}

// The wage result after a run holds the last cell the run computed, as if it had computed each
// cell itself: the last cell of the last row, or the cell before the pause that ended the run.
TEST(PrintTable, WageResultHoldsTheLastCellComputed) {
  struct Case {
    const char* name;
    int quietPolls;  // F3 and "A" after these; -1: the whole run
    double amount;
    std::size_t cell;
  };
  // clang-format off
  const Case cases[] = {
      {"whole run", -1, 0.44, 27},
      {"F3 and A in the cells", kPollsInCells, 0.14, 9},
      {"F3 and A in a line", kPollsInLine, 0.14, 27},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableFixture f;
    if (c.quietPolls >= 0) {
      f.dev.quietPolls = c.quietPolls;
      f.dev.pollKeys.push_back(kF3);
      f.dev.press(Key::Char('a'));
    }
    f.print(2, 0, 0.3);
    WageCase cell;
    cell.period = kPeriodDay;
    cell.periodCount = 1;
    cell.taxableWage = c.amount;
    cell.taxClass = kTableCells[c.cell].taxClass;
    cell.childAllowances = kTableCells[c.cell].childAllowances;
    WageResult single;
    computeWageTax(cell, single);
    EXPECT_EQ(f.result, single);
  }
}

// Printer failures in a table line: out of paper offers A/W, W sends the line once more; a
// time-out ends the run; a failed page end is passed over.
TEST(PrintTable, PrinterFailures) {
  TableFixture plain;
  plain.print(1, 0, 10);
  const std::vector<std::string> all = plain.lines();
  const int rowLine = static_cast<int>(kWageRowsStart) + 2;  // 1-based: the first row's second line
  struct Case {
    const char* name;
    int line;
    int code;
    std::vector<Key> keys;
    std::size_t linesKept;  // of the plain printout, before the page end
    bool pageEnd;
  };
  // clang-format off
  const Case cases[] = {
      {"out of paper, W", rowLine, errc::OutOfPaper, {Key::Char(' '), Key::Char('x'), Key::Char('W')}, all.size() - 1, true},
      {"out of paper, A", rowLine, errc::OutOfPaper, {Key::Char(' '), Key::Char('A')}, std::size_t(rowLine - 1), true},
      {"device error, w", 2, errc::DeviceError, {Key::Char(' '), Key::Char('w')}, all.size() - 1, true},
      {"time-out", rowLine, errc::DeviceTimeout, {Key::Char(' ')}, std::size_t(rowLine - 1), true},
      {"page end", static_cast<int>(all.size()), errc::OutOfPaper, {Key::Char(' ')}, all.size() - 1, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableFixture f;
    f.wageCase.period = kPeriodWeek;
    const WageCase before = f.wageCase;
    f.sink.failAtLine(c.line, c.code);
    for (Key k : c.keys) f.dev.press(k);
    EXPECT_EQ(f.print(1, 0, 10), Target::StartScreen);
    EXPECT_TRUE(f.dev.keys.empty());
    EXPECT_EQ(f.dev.beeps, 1);
    std::vector<std::string> expected(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(c.linesKept));
    if (c.pageEnd) expected.push_back("\x0c");
    EXPECT_EQ(f.lines(), expected);
    EXPECT_EQ(f.wageCase, before);
    EXPECT_EQ(f.sink.closes, 1);
  }
}

// Clock reads of LooksForF3AFewMillisecondsApart, each standing for half a millisecond; F3
// comes after 50 ms.
int gClockReads = 0;
constexpr int kF3Read = 100;
std::chrono::steady_clock::time_point HalfMillisecondPerRead() {
  return std::chrono::steady_clock::time_point{} + std::chrono::microseconds(500) * gClockReads++;
}

// The run looks for F3 by the clock, no more often than its interval, and an F3 that comes in
// the middle of a long run pauses it within one interval.
TEST(PrintTable, LooksForF3AFewMillisecondsApart) {
  struct Device : testing::PollingDevice {
    std::optional<Key> pollKey() override {
      ++polls;
      if (gClockReads < kF3Read || sent) return std::nullopt;
      sent = true;
      return kF3;
    }
    bool sent = false;
  };
  Device dev;
  Console con(dev);
  Ui ui(con);
  WageCase wageCase;
  WageResult result;
  PrinterCodes codes;
  TestPrinterSink sink;
  Printer printer(sink);
  TableChoice choice;
  choice.tableNumber = 1;
  choice.toAmount = 100000;
  TableScreens s{ui, wageCase, result, codes, printer, choice};
  s.keyLook.now = HalfMillisecondPerRead;
  gClockReads = 0;
  int pausedAt = 0;
  dev.beforeKey = [&] { pausedAt = gClockReads; };
  dev.press(Key::Char('A'));
  EXPECT_EQ(PrintTable(s), Target::StartScreen);
  const int readsPerInterval = static_cast<int>(s.keyLook.interval / std::chrono::microseconds(500));
  EXPECT_TRUE(dev.sent);
  EXPECT_LE(pausedAt - kF3Read, readsPerInterval);
  EXPECT_LE(dev.polls, pausedAt / readsPerInterval + 1);
  EXPECT_GT(dev.polls, 1);
  EXPECT_EQ(gClockReads, pausedAt);  // nothing more was looked at after "A"
}

// Runs of a month table that wait for the user, printed once to the test printer (which takes
// each line as it comes) and once to LPT1.PRN: at every key wait the file holds what the test
// printer has received, and at the end the same bytes. A failure in the middle of a block of
// the file (at its size limit) is the device error of the line that crosses the limit.
TEST(PrintTable, FileHoldsWhatEachLineWouldHaveSentWhenTheRunWaits) {
  TableFixture plain;
  plain.print(1, 0, 2000);
  const std::string all = plain.sink.bytes;
  ASSERT_GT(all.size(), 2 * FilePrinterSink::kBlockSize);
  // The line that crosses 100 000 bytes, 1-based, and where it starts.
  int crossing = 0;
  std::size_t crossingStart = 0;
  for (std::size_t at = 0; at < 100000; ++crossing) {
    crossingStart = at;
    at = all.find("\r\n", at) + 2;
  }
  const std::size_t limit = crossingStart + 40;

  struct Case {
    const char* name;
    int quietPolls;  // F3 after these, or 0
    bool fail;       // the file size limit, lifted at the third key
    std::string keys;
  };
  // clang-format off
  const Case cases[] = {
      {"F3, then W", 30000, false, "W"},
      {"F3, then A", 30000, false, "a"},
      {"device error in a block, then W", 0, true, " W"},
      {"device error in a block, then A", 0, true, " A"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto script = [&](TableFixture& f) {
      if (c.quietPolls > 0) {
        f.dev.quietPolls = c.quietPolls;
        f.dev.pollKeys.push_back(kF3);
      }
      for (char k : c.keys) f.dev.press(Key::Char(static_cast<std::uint8_t>(k)));
    };
    TableFixture lineByLine;
    script(lineByLine);
    if (c.fail) lineByLine.sink.failAtLine(crossing, errc::DeviceError);
    std::vector<std::string> sent;
    lineByLine.dev.beforeKey = [&] { sent.push_back(lineByLine.sink.bytes); };
    lineByLine.print(1, 0, 2000);

    TempDir dir;
    FilePrinterSink lpt1;
    TableFixture f(&lpt1);
    script(f);
    std::optional<FileSizeLimit> sizeLimit;
    if (c.fail) sizeLimit.emplace(static_cast<rlim_t>(limit));
    std::vector<std::string> inFile;
    f.dev.beforeKey = [&] {
      inFile.push_back(dir.read("LPT1.PRN"));
      if (inFile.size() == 2 && c.keys == " W") sizeLimit.reset();
    };
    f.print(1, 0, 2000);
    sizeLimit.reset();
    EXPECT_EQ(inFile.size(), c.keys.size());
    EXPECT_EQ(inFile, sent);
    EXPECT_EQ(dir.read("LPT1.PRN"), lineByLine.sink.bytes);
    EXPECT_EQ(f.footer(), lineByLine.footer());
    if (c.keys.back() == 'W') { EXPECT_EQ(lineByLine.sink.bytes, all); }
  }
}

// LPT1.PRN as a FIFO without a reader, or with one that takes nothing: the set-up or a table
// line ends as the printer time-out with its message, and the run ends. Without a reader the
// page end times out as well; a full pipe still has room for the short page end.
TEST(PrintTable, FifoThatDoesNotAnswerEndsTheRun) {
  struct Case {
    const char* name;
    bool reader;
    int timeouts;
  };
  for (const Case& c : {Case{"no reader", false, 2}, Case{"a reader that takes nothing", true, 1}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_EQ(mkfifo("LPT1.PRN", 0600), 0);
    const int fd = c.reader ? ::open("LPT1.PRN", O_RDONLY | O_NONBLOCK) : -1;
    FilePrinterSink lpt1("LPT1.PRN", 20);
    TableFixture f(&lpt1);
    for (int i = 0; i < c.timeouts; ++i) f.dev.press(Key::Char(' '));
    EXPECT_EQ(f.print(4, 0, 9000000), Target::StartScreen);
    EXPECT_TRUE(f.dev.keys.empty());
    EXPECT_EQ(f.dev.beeps, c.timeouts);
    EXPECT_EQ(f.footer(), " Überprüfen Sie bitte die Peripherie " + std::string(39, ' '));
    if (fd >= 0) ::close(fd);
  }
}

// A day table borrows period, count, kind, class, children, allowance and wage; the form shows
// them as before. A printer failure that ends the program gives them back as well.
TEST(PrintTable, WageCaseGivenBack) {
  TableFixture f;
  f.wageCase = WageCase{};
  f.wageCase.period = kPeriodWeek;
  f.wageCase.periodCount = 3;
  f.wageCase.tableKind = kTableSpecial;
  f.wageCase.taxClass = 5;
  f.wageCase.childAllowances = 1.5;
  f.wageCase.periodAllowance = 25;
  f.wageCase.taxableWage = 1234.56;
  f.wageCase.grossWage = 1500;
  const WageCase before = f.wageCase;
  f.print(2, 10, 12);
  EXPECT_EQ(f.wageCase, before);

  TableFixture g;
  g.wageCase = before;
  g.sink.failAtLine(5, 99);
  EXPECT_THROW(g.print(6, 10, 12), Jump);
  EXPECT_EQ(g.wageCase, before);
  EXPECT_EQ(g.printer.width(), 140);
}

}  // namespace
}  // namespace zebri
