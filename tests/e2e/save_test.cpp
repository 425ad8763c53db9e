// Ending the real program while it saves Stamm.dat: the save is held at its sync (as on a slow
// disk), the signal arrives, and neither a temporary file nor a changed Stamm.dat is left.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "calculator.h"

namespace zebri::testing {
namespace {

// Master data entry from the start screen to the save question, answered with "j"; the rate of
// fund 1 becomes 14.5.
void SaveChangedMasterData(Tmux& t) {
  t.waitFor(kMenuPrompt);
  t.keys("Down Enter");
  t.waitFor("A) Krankenkassen");
  t.keys("Enter 14.5 Enter Enter Enter Enter Enter Enter Enter Enter Enter");
  t.waitFor("<w> = weiter");
  t.keys("w");
  t.waitFor("B) Kirchensteuer");
  t.keys("Enter Enter Enter Enter Enter");
  t.waitFor("<w> = weiter");
  t.keys("w");
  t.waitFor("D) Druckeranwahl");
  t.keys("Enter Enter");
  t.waitFor("<w> = weiter");
  t.keys("w");
  t.waitFor("Stammdaten speichern ?");
  t.keys("j");
}

bool IsTemporary(const std::string& name) { return name.rfind(".Stamm.dat.", 0) == 0; }

TEST(Save, EndedDuringASaveLeavesNoTemporaryFile) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    TempDir dir;
    dir.write("Stamm.dat", kExampleStammDat);
    TempDir marks;
    const auto held = marks.path() / "held";
    Calculator calc(dir, std::string("LD_PRELOAD=") + ZEBRI_HOLD_FSYNC_LIBRARY +
                             " ASAN_OPTIONS=verify_asan_link_order=0:$ASAN_OPTIONS ZEBRI_TEST_HOLD_FSYNC=" +
                             held.string());
    Tmux& t = calc.tmux();
    SaveChangedMasterData(t);
    WaitUntil([&] { return std::filesystem::exists(held); }, "the save reaching its sync");
    const std::set<std::string> during = dir.names();
    EXPECT_EQ(during.size(), 2u);
    EXPECT_TRUE(std::any_of(during.begin(), during.end(), IsTemporary)) << "no temporary file";

    calc.signal(sig);
    const std::string s = t.waitFor("EXIT=");
    EXPECT_NE(s.find("EXIT=" + std::to_string(128 + sig)), std::string::npos) << s;
    EXPECT_EQ(dir.names(), std::set<std::string>{"Stamm.dat"});
    EXPECT_EQ(dir.read("Stamm.dat"), kExampleStammDat);
    EXPECT_FALSE(calc.alternateScreen());
    EXPECT_TRUE(calc.cooked());
  }
}

}  // namespace
}  // namespace zebri::testing
