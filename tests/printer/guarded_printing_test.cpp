// Printing under the central error handling: a printer failure is reported, and retrying the
// step sends the failed line again, once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/run_error.h"
#include "printer/printer.h"
#include "printer/test_printer_sink.h"
#include "ui/error_handler.h"
#include "ui/headless_device.h"

namespace zebri {
namespace {

struct Fixture {
  Fixture() { ui.colours = kColourScheme; }
  std::string footer() const { return con.textAt(21, 3, 76); }

  HeadlessDevice dev;
  Console con{dev};
  Ui ui{con};
  TestPrinterSink sink;
  Printer printer{sink};
};

const std::vector<std::string> kTableLines = {"Kopf 1", "Kopf 2", "   1003.65 I,IV", "   1008.15 I,IV",
                                              "   1012.65 I,IV"};

// The run's pieces as a table print run drives them: set-up, the lines, the page end.
std::vector<StepResult> PrintTable(Fixture& f) {
  std::vector<StepResult> results;
  Printer& p = f.printer;
  p.open();
  results.push_back(Guarded(f.ui, ErrorPlace::TablePrinting, step::TablePrinting, [&] {
    p.controlLine("\x1b@");
    p.setWidth(140);
  }));
  for (const std::string& line : kTableLines) {
    if (results.back() == StepResult::Abandoned) break;
    results.push_back(Guarded(f.ui, ErrorPlace::TablePrinting, step::TablePrinting, [&] {
      p.print(line);
      p.tab(20);
      p.printNumber(" 7");
      p.endLine();
    }));
  }
  results.push_back(
      Guarded(f.ui, ErrorPlace::TablePageEnd, step::TablePageEnd, [&] { p.controlLine("\x0c"); }));
  p.close();
  return results;
}

std::string Printed(const std::string& line) { return line + std::string(19 - line.size(), ' ') + " 7 \r\n"; }

TEST(GuardedPrinting, OutOfPaperInATableRetriesTheFailedLineOnce) {
  Fixture f;
  f.sink.failAtLine(4, errc::OutOfPaper);  // the third table line
  f.dev.press(Key::Char(' ')).press(Key::Char('x')).press(Key::Char('W'));
  const auto results = PrintTable(f);

  std::string expected = "\x1b@\r\n";
  for (const std::string& line : kTableLines) expected += Printed(line);
  expected += "\x0c\r\n";
  EXPECT_EQ(f.sink.bytes, expected);
  EXPECT_EQ(f.sink.failures, 1);
  EXPECT_EQ(results, std::vector<StepResult>(7, StepResult::Done));
  EXPECT_TRUE(f.dev.keys.empty());
  EXPECT_EQ(f.dev.beeps, 1);
  EXPECT_EQ(f.footer(), StopLine());
  EXPECT_EQ(f.con.attrAt(21, 3), AttributeOf(10, 1));
  EXPECT_FALSE(f.con.cursorVisible());
  EXPECT_EQ(f.sink.closes, 1);
}

// "A" ends the run with its page end; when the page end fails as well, it is passed over
// after its message.
TEST(GuardedPrinting, AbandonedTableRunGoesToThePageEnd) {
  struct Case {
    int times;  // failing attempts: -1 while the paper stays out
    std::string keys;
    std::string pageEnd;
    StepResult pageEndResult;
  };
  for (const Case& c :
       {Case{1, " a", "\x0c\r\n", StepResult::Done}, Case{-1, " a ", "", StepResult::Skipped}}) {
    SCOPED_TRACE(c.times);
    Fixture f;
    f.sink.failAtLine(4, errc::DeviceError, c.times);
    f.dev.type(c.keys);
    const auto results = PrintTable(f);
    EXPECT_EQ(f.sink.bytes, "\x1b@\r\n" + Printed(kTableLines[0]) + Printed(kTableLines[1]) + c.pageEnd);
    EXPECT_EQ(results, (std::vector<StepResult>{StepResult::Done, StepResult::Done, StepResult::Done,
                                                StepResult::Abandoned, c.pageEndResult}));
    EXPECT_TRUE(f.dev.keys.empty());
    EXPECT_EQ(f.sink.closes, 1);
  }
}

// The result printout gives up at the failed line: after the key nothing more is sent.
TEST(GuardedPrinting, OutOfPaperInTheResultPrintoutAbandonsIt) {
  Fixture f;
  f.sink.failAtLine(3, errc::OutOfPaper, -1);
  f.dev.press(Key::Char(' '));
  Printer& p = f.printer;
  const StepResult r = Guarded(f.ui, ErrorPlace::ResultPrintout, step::ResultPrintout, [&] {
    p.open();
    p.controlLine("\x1b@");
    p.endLine();
    p.controlLine("");
    p.print("nie gedruckt");
    p.endLine();
  });
  p.close();
  EXPECT_EQ(r, StepResult::Abandoned);
  EXPECT_EQ(f.sink.bytes, "\x1b@\r\n\r\n");
  EXPECT_EQ(Utf8FromCp437(f.footer()), " Kein Papier im Drucker !  " + std::string(49, ' '));
  EXPECT_TRUE(f.dev.keys.empty());
}

}  // namespace
}  // namespace zebri
