// The result printout: its bytes for one case in each mode against frozen files, the heading
// prompt, and printer failures under the central error handling.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "flow_fixture.h"
#include "platform/run_error.h"
#include "ui/error_handler.h"

namespace zebri {
namespace {

using testing::Flow;
using testing::MonthClassOne;
using testing::NetMonthClassOne;
using testing::Steps;
using testing::operator+;

std::string Expected(const std::string& name) {
  std::ifstream in(std::string(ZEBRI_WORKFLOW_DATA) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string kGrossToNetHelp =
    "ESC = Hauptmenü  <D> = Drucken  <V> = Direktvers.   <──┘ Nächste Berechnung ";

// Gross to net: 5 days, half a child allowance, an allowance, fund 2, no church tax, an
// advance, and a heading with blanks (printed as code 255). Net to gross: the gross wage found
// and its net, without a heading.
TEST(Printout, BytesOfOneCaseInEachMode) {
  struct Case {
    const char* name;
    int entry;
    Steps steps;
    const char* file;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"days", 1,
       Steps{"2", "5", "", "2", "", "", "0", "1", "0.5", "10", "500", "", "450", "-200"},
       "days_gross_to_net.prn"},
      {"net to gross", 5, NetMonthClassOne("2000"), "month_net_to_gross.prn"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Flow f;
    f.menu(c.entry).keys(c.steps).typeOnly("d");
    if (c.entry == 1) f.typeOnly("Lohn Mai 93");
    f.keys({""});
    EXPECT_FALSE(f.run());
    const std::string expected = Expected(c.file);
    ASSERT_FALSE(expected.empty()) << c.file;
    EXPECT_EQ(f.sink.bytes, expected);
    EXPECT_EQ(f.sink.opens, 1);
    EXPECT_EQ(f.sink.closes, 1);
    EXPECT_EQ(f.footer(),
              c.entry == 1 ? kGrossToNetHelp
                           : "ESC ==> Hauptmenü           <D> = Drucken           <──┘ Nächste Berechnung ");
  }
}

// A period of 0 has no period text and fund 0 no name: the labels are followed by blanks up
// to the deduction column.
TEST(Printout, PeriodAndFundWithoutText) {
  Flow f;
  f.menu(1).keys(Steps{"0", "", "0", "", "", "", "1", "", "", "3000", "", "", ""}).typeOnly("d");
  f.keys({""});
  EXPECT_FALSE(f.run());
  const std::string pad(21, ' ');
  EXPECT_NE(f.sink.bytes.find("\r\nSteuertabelle    : " + pad + "Bruttoarbeitslohn"), std::string::npos);
  EXPECT_NE(f.sink.bytes.find("\r\nKrankenkasse     : " + pad + "- Kirchensteuer"), std::string::npos);
}

// What the heading prompt does with each way of leaving it.
TEST(Printout, HeadingPrompt) {
  struct Case {
    const char* name;
    std::string heading;  // typed before leaving, or nothing
    std::vector<Key> leave;
    bool printed;
    int fieldRow;      // the form's field afterwards; 0: the key wait
    std::string kept;  // printHeading afterwards
  };
  const Key up = Key::Special(scan::Up), down = Key::Special(scan::Down), enter = Key::Char(13);
  const Key left = Key::Special(scan::Left);
  // clang-format off
  const std::vector<Case> cases = {
      {"Up untouched: back to the form, no printout", "", {up}, false, 16, "Alt"},
      {"Down untouched: printed with the old heading", "", {down}, true, 0, "Alt"},
      {"Enter untouched: printed with the old heading", "", {enter}, true, 0, "Alt"},
      {"typed and Enter: printed with the new heading", "Neu", {enter}, true, 0, "Neu"},
      {"typed, back to the first cell and Up: taken, back to the form", "Neu", {left, left, left, up},
       false, 16, "Neu"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Flow f;
    f.p.wageFlow.printHeading = "Alt";
    f.menu(1).keys(MonthClassOne("3000")).typeOnly("D").typeOnly(c.heading);
    for (Key k : c.leave) f.press(k);
    EXPECT_FALSE(f.run());
    EXPECT_EQ(f.p.wageFlow.printHeading, c.kept);
    EXPECT_EQ(!f.sink.bytes.empty(), c.printed);
    if (c.printed) { EXPECT_NE(f.sink.bytes.find("\r\n" + c.kept + "\r\n"), std::string::npos); }
    if (c.fieldRow != 0) {
      EXPECT_EQ(f.fieldRow(), c.fieldRow);
    } else {
      EXPECT_EQ(f.footer(), kGrossToNetHelp);
    }
  }
}

// The heading prompt offers the last heading again, in its field from column 17.
TEST(Printout, HeadingIsOfferedAgain) {
  Flow f;
  f.menu(1).keys(MonthClassOne("3000")).typeOnly("D").keys({"Mai"}).typeOnly("d");
  EXPECT_FALSE(f.run());
  EXPECT_EQ(f.text(21, 3, 77), "Überschrift: <Mai" + std::string(44, ' ') + ">" + std::string(15, ' '));
  EXPECT_EQ(f.fieldRow(), 21);
  EXPECT_EQ(f.fieldColumn(), 17);
}

// Out of paper and a device error abandon the printout after their message and a key, with
// nothing more sent; a time-out leads to the start screen. The printer is closed every time.
TEST(Printout, PrinterFailures) {
  struct Case {
    const char* name;
    int code;
    int line;
    std::string message;
    bool startScreen;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"out of paper", errc::OutOfPaper, 7, " Kein Papier im Drucker !  ", false},
      {"device error", errc::DeviceError, 1, " Bitte Gerät/Drucker überprüfen    ", false},
      {"time-out", errc::DeviceTimeout, 9, " Überprüfen Sie bitte die Peripherie ", true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Flow message;
    message.sink.failAtLine(c.line, c.code);
    message.menu(1).keys(MonthClassOne("3000")).typeOnly("d").keys({""});
    EXPECT_FALSE(message.run());
    EXPECT_EQ(message.footer(), testing::Padded(c.message));
    EXPECT_EQ(message.dev.beeps, 1);

    Flow f;
    f.sink.failAtLine(c.line, c.code);
    f.menu(1).keys(MonthClassOne("3000")).typeOnly("d").keys({""}).typeOnly("x");
    EXPECT_FALSE(f.run());
    EXPECT_EQ(f.sink.lines(), c.line - 1);
    EXPECT_EQ(f.sink.failures, 1);
    EXPECT_EQ(f.sink.closes, f.sink.opens);
    if (c.startScreen) {
      EXPECT_EQ(f.text(21, 3, 16), "Bitte wählen Sie");
    } else {
      EXPECT_EQ(f.footer(), kGrossToNetHelp);
    }
  }
}

// LPT1.PRN as a FIFO that nobody reads: after the heading the printout ends as the printer
// time-out, with its message and then the start screen, instead of waiting for a reader.
TEST(Printout, FifoWithoutReaderIsTheTimeOut) {
  FilePrinterSink lpt1;
  Flow f(&lpt1);
  ASSERT_EQ(mkfifo("LPT1.PRN", 0600), 0);
  f.menu(1).keys(MonthClassOne("3000")).typeOnly("d").keys({""}).typeOnly("x");
  EXPECT_FALSE(f.run());
  EXPECT_EQ(f.dev.beeps, 1);
  const std::string message = testing::Padded(" Überprüfen Sie bitte die Peripherie ");
  EXPECT_NE(std::find(f.dev.footers.begin(), f.dev.footers.end(), message), f.dev.footers.end());
  EXPECT_EQ(f.text(21, 3, 16), "Bitte wählen Sie");
}

}  // namespace
}  // namespace zebri
