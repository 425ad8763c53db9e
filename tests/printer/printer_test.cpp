// The printer: line ends, tabs, the width wrap and the control lines, the failing test
// device, and LPT1.PRN.
#include "printer/printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/end_signals.h"
#include "platform/run_error.h"
#include "printer/test_printer_sink.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace zebri {
namespace {

using testing::FileSizeLimit;
using testing::TempDir;

// Shows CR, LF, ESC and other control bytes readably in a failed comparison.
std::string Visible(const std::string& bytes) {
  std::string s;
  for (unsigned char c : bytes) {
    if (c == '\r') s += "<CR>";
    else if (c == '\n') s += "<LF>";
    else if (c == 27) s += "<ESC>";
    else if (c < 32 || c >= 127) s += "<" + std::to_string(c) + ">";
    else s += static_cast<char>(c);
  }
  return s;
}

std::string Chars(int n, char c = 'x') { return std::string(static_cast<std::size_t>(n), c); }

struct LineCase {
  const char* name;
  std::function<void(Printer&)> run;
  std::string bytes;  // what the printer receives
};

TEST(Printer, LinesTabsWidthAndControlStrings) {
  // clang-format off
  const LineCase cases[] = {
      {"text and line end", [](Printer& p) { p.print("AB"); p.print("C"); p.endLine(); }, "ABC\r\n"},
      {"empty line", [](Printer& p) { p.endLine(); }, "\r\n"},
      {"tab pads to the column",
       [](Printer& p) { p.print("ab"); p.tab(5); p.print("x"); p.endLine(); }, "ab  x\r\n"},
      {"tab at the column pads nothing",
       [](Printer& p) { p.print("abcd"); p.tab(5); p.print("x"); p.endLine(); }, "abcdx\r\n"},
      {"tab behind the column starts a new line",
       [](Printer& p) { p.print("abcdef"); p.tab(3); p.print("x"); p.endLine(); },
       "abcdef\r\n  x\r\n"},
      {"tab one column back", [](Printer& p) { p.print("abcde"); p.tab(5); p.endLine(); },
       "abcde\r\n    \r\n"},
      {"tab beyond the width stops at the last column",
       [](Printer& p) { p.setWidth(10); p.tab(15); p.print("y"); p.endLine(); },
       Chars(9, ' ') + "y\r\n"},
      {"plain number with its blank",
       [](Printer& p) { p.print("Klasse:"); p.printNumber(" 1"); p.printNumber(" .5"); p.endLine(); },
       "Klasse: 1  .5 \r\n"},
      {"CP437 passes unchanged", [](Printer& p) { p.print("\x84\x94\x81\xe1\xc4\xcd"); p.endLine(); },
       "\x84\x94\x81\xe1\xc4\xcd\r\n"},
      {"control line", [](Printer& p) { p.controlLine("\x1b@"); p.controlLine("\x1b(s16.66H"); },
       "\x1b@\r\n\x1b(s16.66H\r\n"},
      {"empty control string gives an empty line", [](Printer& p) { p.controlLine(""); }, "\r\n"},
      {"control string after text stays on that line",
       [](Printer& p) { p.print("ab"); p.controlLine("\x0c"); }, "ab\x0c\r\n"},
      {"a full line of 80 ends once", [](Printer& p) { p.print(Chars(80)); p.endLine(); },
       Chars(80) + "\r\n"},
      {"the 81st character wraps", [](Printer& p) { p.print(Chars(81)); p.endLine(); },
       Chars(80) + "\r\nx\r\n"},
      {"wrap counts from the new line", [](Printer& p) { p.print(Chars(170)); p.endLine(); },
       Chars(80) + "\r\n" + Chars(80) + "\r\n" + Chars(10) + "\r\n"},
      {"tab after a full line", [](Printer& p) { p.print(Chars(80)); p.tab(3); p.print("y"); p.endLine(); },
       Chars(80) + "\r\n  y\r\n"},
      {"tab to the last column, then a wrap",
       [](Printer& p) { p.tab(80); p.print("ab"); p.endLine(); }, Chars(79, ' ') + "a\r\nb\r\n"},
      {"width 140 keeps a table line of 133",
       [](Printer& p) { p.setWidth(140); p.print(Chars(133)); p.tab(140); p.print("z"); p.endLine(); },
       Chars(133) + Chars(6, ' ') + "z\r\n"},
      {"a narrower width wraps at the next character",
       [](Printer& p) { p.setWidth(140); p.print(Chars(100)); p.setWidth(80); p.print("y"); p.endLine(); },
       Chars(100) + "\r\ny\r\n"},
      {"width 140 wraps the 141st",
       [](Printer& p) { p.setWidth(140); p.print(Chars(141)); p.endLine(); },
       Chars(140) + "\r\nx\r\n"},
  };
  // clang-format on
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestPrinterSink sink;
    Printer p(sink);
    p.open();
    c.run(p);
    p.close();
    EXPECT_EQ(Visible(sink.bytes), Visible(c.bytes));
    EXPECT_EQ(p.column(), 1);
  }
}

// One write per ended line, wrapped parts included; the width outlives a printout.
TEST(Printer, SendsEachLineInOneWriteAndKeepsTheWidth) {
  TestPrinterSink sink;
  Printer p(sink);
  EXPECT_EQ(p.width(), 80);
  p.open();
  p.print("ab");
  EXPECT_EQ(p.column(), 3);
  EXPECT_TRUE(sink.writes.empty());
  p.tab(79);
  p.print("cde");
  p.endLine();
  p.setWidth(140);
  p.controlLine("\x1b@");
  p.close();
  ASSERT_EQ(sink.writes.size(), 2u);
  EXPECT_EQ(Visible(sink.writes[0]), Visible("ab" + Chars(76, ' ') + "cd\r\ne\r\n"));
  EXPECT_EQ(sink.opens, 1);
  EXPECT_EQ(sink.closes, 1);

  p.open();
  EXPECT_EQ(p.width(), 140);
  p.print(Chars(100));
  p.close();  // an unended line goes out as it stands
  EXPECT_EQ(sink.writes.back(), Chars(100));
  EXPECT_EQ(sink.opens, 2);
}

// A failing line leaves no byte behind and the printer at the start of a line; printing it
// again delivers it once.
TEST(Printer, FailedLineIsDroppedWholeAndPrintedAgainOnce) {
  struct Case {
    int code;
    bool byLine;  // fault at the line, else at the write
  };
  for (Case c :
       {Case{errc::OutOfPaper, true}, Case{errc::DeviceTimeout, false}, Case{errc::DeviceError, true}}) {
    SCOPED_TRACE(c.code);
    TestPrinterSink sink;
    if (c.byLine) sink.failAtLine(3, c.code);
    else sink.failAtWrite(2, c.code);
    Printer p(sink);
    p.open();
    p.controlLine("\x1b@");
    p.print("Zeile");
    p.tab(20);
    p.print(Chars(70));  // wraps: lines 2 and 3 travel in one write
    try {
      p.endLine();
      ADD_FAILURE() << "no failure";
    } catch (const RunError& e) { EXPECT_EQ(e.code, c.code); }
    EXPECT_EQ(Visible(sink.bytes), "<ESC>@<CR><LF>");
    EXPECT_EQ(p.column(), 1);
    EXPECT_TRUE(p.pending().empty());
    p.print("Zeile");
    p.tab(20);
    p.print(Chars(70));
    p.endLine();
    p.close();
    EXPECT_EQ(Visible(sink.bytes),
              Visible("\x1b@\r\nZeile" + Chars(14, ' ') + Chars(61) + "\r\n" + Chars(9) + "\r\n"));
    EXPECT_EQ(sink.failures, 1);
  }
}

// flush() in the middle of a line (the F3 pause) hands on what is printed of it; the line's end
// sends the rest only, also when that fails and the line is printed anew.
TEST(Printer, FlushHandsOnTheLineInProgressOnce) {
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the line end fails once" : "no failure");
    TestPrinterSink sink;
    Printer p(sink);
    p.open();
    p.print("Zeile");
    p.flush();
    EXPECT_EQ(sink.bytes, "Zeile");
    p.flush();  // nothing new
    EXPECT_EQ(sink.writes.size(), 1u);
    p.tab(10);
    p.print("7");
    if (fails) {
      sink.failAtLine(1, errc::OutOfPaper);
      EXPECT_THROW(p.endLine(), RunError);
      p.print("Zeile");  // the step prints the line anew
      p.tab(10);
      p.print("7");
    }
    p.endLine();
    p.controlLine("\x0c");
    p.close();
    EXPECT_EQ(Visible(sink.bytes), Visible("Zeile    7\r\n\x0c\r\n"));
  }
}

TEST(TestPrinterSink, FaultLastsItsCountOrUntilCleared) {
  TestPrinterSink sink;
  sink.failAtWrite(2, errc::OutOfPaper, 2);
  auto fails = [&](std::string_view bytes) {
    try {
      sink.write(bytes);
      return false;
    } catch (const RunError& e) {
      EXPECT_EQ(e.code, errc::OutOfPaper);
      return true;
    }
  };
  EXPECT_FALSE(fails("a\r\n"));
  EXPECT_TRUE(fails("b\r\n"));
  EXPECT_TRUE(fails("b\r\n"));
  EXPECT_FALSE(fails("b\r\n"));
  EXPECT_FALSE(fails("c\r\n"));

  sink.failAtLine(5, errc::OutOfPaper, -1);
  EXPECT_FALSE(fails("d\r\n"));  // line 4
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(fails("e\r\n"));
  sink.clearFault();
  EXPECT_FALSE(fails("e\r\n"));
  EXPECT_EQ(sink.bytes, "a\r\nb\r\nc\r\nd\r\ne\r\n");
  EXPECT_EQ(sink.failures, 7);
  EXPECT_EQ(sink.lines(), 5);
}

std::string RunPrintout(FilePrinterSink& sink, const std::string& text) {
  Printer p(sink);
  p.open();
  p.print(text);
  p.endLine();
  p.close();
  return text + "\r\n";
}

// LPT1.PRN in the current directory, appended to by each printout, bytes unchanged.
TEST(FilePrinterSink, AppendsEachPrintoutToLpt1Prn) {
  TempDir dir;
  dir.write("LPT1.PRN", "alt\r\n");
  FilePrinterSink sink;
  std::string expected = "alt\r\n";
  expected += RunPrintout(sink, "\x1b@\x84 erste");
  expected += RunPrintout(sink, "zweite \xcd");
  EXPECT_EQ(Visible(dir.read("LPT1.PRN")), Visible(expected));
}

TEST(FilePrinterSink, FileFailuresAreDeviceErrors) {
  TempDir dir;
  FilePrinterSink missingDir("fehlt/LPT1.PRN");
  try {
    missingDir.open();
    ADD_FAILURE() << "opened";
  } catch (const RunError& e) { EXPECT_EQ(e.code, errc::DeviceError); }
  FilePrinterSink full("/dev/full");
  Printer p(full);
  p.open();
  p.print("x");
  try {
    p.endLine();
    ADD_FAILURE() << "written";
  } catch (const RunError& e) { EXPECT_EQ(e.code, errc::DeviceError); }
}

// The code of the RunError that `step` raises, 0 for none.
int CodeOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const RunError& e) { return e.code; }
  return 0;
}

// A write that stops part-way (here at the file size limit) is cut back: the file never holds
// part of a line, and once there is room the line arrives whole.
TEST(FilePrinterSink, PartWrittenLineIsCutBack) {
  TempDir dir;
  dir.write("LPT1.PRN", "12345");
  FileSizeLimit limit(10);
  ASSERT_TRUE(limit.ok());
  FilePrinterSink sink;
  Printer p(sink);
  p.open();
  p.print("abcdefgh");
  int code = 0;
  try {
    p.endLine();
    p.flush();
  } catch (const RunError& e) { code = e.code; }
  limit.lift();
  EXPECT_EQ(code, errc::DeviceError);
  EXPECT_EQ(dir.read("LPT1.PRN"), "12345");
  p.flush();
  p.close();
  EXPECT_EQ(dir.read("LPT1.PRN"), "12345abcdefgh\r\n");
}

// Lines of a regular file are collected and written in blocks: nothing before a block is full
// or a flush, every block ends at a line end, and the file ends with every line once.
TEST(FilePrinterSink, WritesRegularFileInBlocks) {
  TempDir dir;
  FilePrinterSink sink;
  Printer p(sink);
  p.setWidth(140);
  p.open();
  std::string expected;
  auto line = [&](int i) {
    const std::string text = "Zeile " + std::to_string(i) + Chars(100 + i % 20, '.');
    p.print(text);
    p.endLine();
    expected += text + "\r\n";
  };
  for (int i = 0; i < 10; ++i) line(i);
  EXPECT_EQ(dir.read("LPT1.PRN"), "");
  p.flush();
  EXPECT_EQ(dir.read("LPT1.PRN"), expected);
  for (int i = 10; i < 2000; ++i) line(i);
  const std::string early = dir.read("LPT1.PRN");
  EXPECT_GT(early.size(), FilePrinterSink::kBlockSize);
  EXPECT_LT(early.size(), expected.size());
  EXPECT_EQ(early, expected.substr(0, early.size()));
  EXPECT_EQ(early.substr(early.size() - 2), "\r\n");
  p.close();
  EXPECT_EQ(dir.read("LPT1.PRN"), expected);
}

// The lines collected for the next block are what an ending signal's handler writes, once; the
// handler never sees lines that a block write has taken, nor those of a closed printout.
TEST(FilePrinterSink, CollectedLinesReachTheFileOnTheWayOut) {
  TempDir dir;
  FilePrinterSink sink;
  Printer p(sink);
  p.open();
  p.controlLine("erste");
  p.controlLine("zweite");
  p.print("halb");
  EXPECT_EQ(dir.read("LPT1.PRN"), "");
  WriteCollectedBytes();
  EXPECT_EQ(dir.read("LPT1.PRN"), "erste\r\nzweite\r\n");  // the line in progress is lost
  WriteCollectedBytes();
  EXPECT_EQ(dir.read("LPT1.PRN"), "erste\r\nzweite\r\n");
  p.discardUnsent();  // what a program ended by the signal would not print any more

  p.controlLine("dritte");
  p.flush();
  WriteCollectedBytes();
  p.controlLine("vierte");
  p.close();
  WriteCollectedBytes();
  EXPECT_EQ(dir.read("LPT1.PRN"), "erste\r\nzweite\r\ndritte\r\nvierte\r\n");
}

// A device failure in the middle of a block (the file size limit falls inside it) leaves the
// file as a printer that takes each line on its own would: every line before the failing one,
// whole. Retrying sends the rest once; giving up after the failure drops it.
TEST(FilePrinterSink, FailureInTheMiddleOfABlock) {
  constexpr int kLineBytes = 1000;
  constexpr int kLinesPerBlock =
      FilePrinterSink::kBlockSize / kLineBytes + 1;  // the write that fills a block
  const auto text = [](int i) { return std::to_string(100000 + i) + Chars(kLineBytes - 8, 'x'); };
  const auto lines = [&](int from, int to) {
    std::string s;
    for (int i = from; i < to; ++i) s += text(i) + "\r\n";
    return s;
  };
  struct Case {
    const char* name;
    int failingLine;  // 0-based; the limit lies in its middle
    bool retry;       // else the printout is given up and ends with a page end
  };
  for (const Case c :
       {Case{"limit in the block, retried", 20, true}, Case{"limit in the block, given up", 20, false},
        Case{"limit at the line that fills the block", kLinesPerBlock - 1, true}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    FileSizeLimit limit(static_cast<rlim_t>(c.failingLine * kLineBytes + kLineBytes / 2));
    ASSERT_TRUE(limit.ok());
    FilePrinterSink sink;
    Printer p(sink);
    p.setWidth(kLineBytes);
    p.open();
    // The line whose write fills the block meets the failure: it is not taken and is printed
    // again by its step, while the lines before it stay collected.
    int failedAt = -1;
    for (int i = 0; i < kLinesPerBlock && failedAt < 0; ++i) {
      p.print(text(i));
      if (CodeOf([&] { p.endLine(); }) == errc::DeviceError) failedAt = i;
    }
    ASSERT_EQ(failedAt, kLinesPerBlock - 1);
    EXPECT_EQ(dir.read("LPT1.PRN"), lines(0, c.failingLine));
    // While the limit holds, printing the line again fails again and changes nothing.
    p.print(text(failedAt));
    EXPECT_EQ(CodeOf([&] { p.endLine(); }), errc::DeviceError);
    EXPECT_EQ(dir.read("LPT1.PRN"), lines(0, c.failingLine));
    limit.lift();
    if (c.retry) {
      p.print(text(failedAt));
      p.endLine();
      EXPECT_EQ(dir.read("LPT1.PRN"), lines(0, kLinesPerBlock));
    } else {
      p.discardUnsent();
      p.controlLine("\x0c");
    }
    p.close();
    EXPECT_EQ(dir.read("LPT1.PRN"),
              c.retry ? lines(0, kLinesPerBlock) : lines(0, c.failingLine) + "\x0c\r\n");
  }
}

// LPT1.PRN as a FIFO: without a reader, and with a reader that takes nothing, the printer does
// not answer (24) instead of waiting for ever; a reader that has gone is a device error (57)
// and does not end the program.
TEST(FilePrinterSink, FifoThatDoesNotAnswer) {
  TempDir dir;
  ASSERT_EQ(mkfifo("LPT1.PRN", 0600), 0);
  {
    FilePrinterSink sink;
    EXPECT_EQ(CodeOf([&] { sink.open(); }), errc::DeviceTimeout);
    Printer p(sink);
    p.print("x");
    EXPECT_EQ(CodeOf([&] { p.endLine(); }), errc::DeviceTimeout);
  }
  {
    const int reader = ::open("LPT1.PRN", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    FilePrinterSink sink("LPT1.PRN", 20);
    Printer p(sink);
    p.open();
    int code = 0;
    std::size_t sent = 0;
    for (int i = 0; i < 100000 && code == 0; ++i) {
      p.print(Chars(78));
      code = CodeOf([&] { p.endLine(); });
      if (code == 0) sent += 80;
    }
    EXPECT_EQ(code, errc::DeviceTimeout);
    EXPECT_GT(sent, 0u);  // the pipe took lines until it was full
    p.close();
    ::close(reader);
  }
  {
    const int reader = ::open("LPT1.PRN", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    FilePrinterSink sink("LPT1.PRN", 20);
    Printer p(sink);
    p.open();
    ::close(reader);
    p.print("x");
    EXPECT_EQ(CodeOf([&] { p.endLine(); }), errc::DeviceError);
    p.close();
  }
}

}  // namespace
}  // namespace zebri
