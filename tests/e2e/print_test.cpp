// The table print run of the real program and LPT1.PRN: ended by a signal, the file holds every
// line printed so far (only the line in progress is lost, as on a line-by-line printer); at an
// F3 pause it holds every byte printed so far. The expected printout is that of a run to its end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "calculator.h"

namespace zebri::testing {
namespace {

// Menu entry 4, the month table from 0 to 100 000 DM (9.7 MB), and `start` (the keys that start
// it).
void StartMonthTable(Tmux& t, const std::string& start) {
  t.waitFor(kMenuPrompt);
  t.keys("Down Down Down Enter");
  t.waitFor("D R U C K E N");
  t.keys("1 Enter 0 Enter 100000 Enter");
  t.waitFor("<D> Drucken");
  t.keys(start);
}

// The printout of the month table run to its end.
const std::string& WholePrintout() {
  static const std::string whole = [] {
    TempDir dir;
    dir.write("Stamm.dat", kExampleStammDat);
    Calculator calc(dir);
    Tmux& t = calc.tmux();
    StartMonthTable(t, "d");
    WaitUntil(
        [&] {
          const std::string s = t.screen();
          return s.find("D R U C K E N") == std::string::npos && s.find(kMenuPrompt) != std::string::npos;
        },
        "the end of the run");
    return dir.read("LPT1.PRN");
  }();
  return whole;
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// A look at the keyboard may come just after a block write, with no line collected since: then
// the file holds every printed line whether or not the handler writes. Later looks are tried
// until one finds lines collected; a handler that writes nothing never gets there.
TEST(PrintRun, EndedBySignalTheFileHoldsEveryPrintedLine) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  const std::string& whole = WholePrintout();
  ASSERT_GT(whole.size(), 1u << 20);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    bool collected = false;
    for (int look = 5; look < 10 && !collected; ++look) {
      SCOPED_TRACE("held at look " + std::to_string(look));
      TempDir dir;
      dir.write("Stamm.dat", kExampleStammDat);
      TempDir marks;
      const auto held = marks.path() / "held";
      Calculator calc(dir, Held("ZEBRI_TEST_HOLD_LOOK=" + held.string() +
                                " ZEBRI_TEST_HOLD_LOOK_AT=" + std::to_string(look)));
      Tmux& t = calc.tmux();
      StartMonthTable(t, "d");
      WaitUntil([&] { return std::filesystem::exists(held); }, "the run's look at the keyboard");
      const std::string blocks = dir.read("LPT1.PRN");  // what the block writes have put there

      calc.signal(sig);
      const std::string s = t.waitFor("EXIT=");
      EXPECT_NE(s.find("EXIT=" + std::to_string(128 + sig)), std::string::npos) << s;
      const std::string file = dir.read("LPT1.PRN");
      collected = file.size() > blocks.size();
      EXPECT_LT(file.size(), whole.size());
      EXPECT_TRUE(StartsWith(whole, file)) << "not the printout's start";
      EXPECT_TRUE(file.size() >= 2 && file.compare(file.size() - 2, 2, "\r\n") == 0) << "a line cut short";
      EXPECT_FALSE(calc.alternateScreen());
      EXPECT_TRUE(calc.cooked());
    }
    EXPECT_TRUE(collected) << "the collected lines are missing";
  }
}

// A fault signal sent from outside (SIGSEGV, say) just after a block write, while the block is
// still in the collection: it waits until the collection is emptied, so no line is written twice.
TEST(PrintRun, FaultSignalAfterABlockWriteWritesNoLineTwice) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  const std::string& whole = WholePrintout();
  const rlimit noCore{0, 0};  // for the calculator, through the tmux server started below
  setrlimit(RLIMIT_CORE, &noCore);
  for (int sig : {SIGSEGV, SIGBUS}) {
    SCOPED_TRACE(strsignal(sig));
    TempDir dir;
    dir.write("Stamm.dat", kExampleStammDat);
    TempDir marks;
    const auto held = marks.path() / "held";
    const auto release = marks.path() / "release";
    Calculator calc(dir, Held("ZEBRI_TEST_HOLD_WRITE=" + held.string() +
                              " ZEBRI_TEST_RELEASE_WRITE=" + release.string()));
    Tmux& t = calc.tmux();
    StartMonthTable(t, "d");
    WaitUntil([&] { return std::filesystem::exists(held); }, "the first block written");
    calc.signal(sig);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a handler would have run by now
    std::ofstream{release};
    const std::string s = t.waitFor("EXIT=");
    EXPECT_NE(s.find("EXIT=" + std::to_string(128 + sig)), std::string::npos) << s;
    const std::string file = dir.read("LPT1.PRN");
    EXPECT_GE(file.size(), std::size_t{64 * 1024});
    EXPECT_TRUE(StartsWith(whole, file)) << "not the printout's start: a line written twice";
    EXPECT_FALSE(calc.alternateScreen());
    EXPECT_TRUE(calc.cooked());
  }
}

// F3 typed while the run's fifth look at the keyboard is held: the pause comes at that step, most
// likely in the middle of a line. After "A" only the page end follows what the file held at the
// pause.
TEST(PrintRun, AtThePauseTheFileHoldsEveryPrintedByte) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  const std::string& whole = WholePrintout();
  const std::string pageEnd = whole.substr(whole.rfind("\r\n", whole.size() - 3) + 2);
  TempDir dir;
  dir.write("Stamm.dat", kExampleStammDat);
  TempDir marks;
  const auto held = marks.path() / "held";
  const auto release = marks.path() / "release";
  Calculator calc(
      dir, Held("ZEBRI_TEST_HOLD_LOOK=" + held.string() + " ZEBRI_TEST_RELEASE_LOOK=" + release.string()));
  Tmux& t = calc.tmux();
  StartMonthTable(t, "d");
  WaitUntil([&] { return std::filesystem::exists(held); }, "the run's fifth look at the keyboard");
  t.keys("F3");
  std::ofstream{release};
  t.waitFor("<A> ==>  Abbruch");
  const std::string paused = dir.read("LPT1.PRN");
  ASSERT_LT(paused.size(), whole.size());
  EXPECT_TRUE(StartsWith(whole, paused)) << "not the printout's start";

  t.keys("a");
  t.waitFor(kMenuPrompt);
  const std::string ended = dir.read("LPT1.PRN");
  EXPECT_EQ(ended.size(), paused.size() + pageEnd.size());
  EXPECT_TRUE(ended == paused + pageEnd) << "more than the page end after the pause";
}

}  // namespace
}  // namespace zebri::testing
