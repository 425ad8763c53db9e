// Saving Stamm.dat in the real program: ended while the save is held at its sync (as on a slow
// disk), it leaves neither a temporary file nor a changed Stamm.dat; a file shared with a group
// or linked elsewhere keeps its owner and its other names.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The save, and the end from the menu.
void SaveAndEnd(Tmux& t) {
  SaveChangedMasterData(t);
  t.waitFor(kMenuPrompt);
  t.keys("Up Enter");
  const std::string s = t.waitFor("EXIT=");
  EXPECT_NE(s.find("EXIT=0"), std::string::npos) << s;
}

bool IsTemporary(const std::string& name) { return name.rfind(".Stamm.dat.", 0) == 0; }

// What the save writes: the example with fund 1 at 14.5 %.
std::string Saved() {
  std::string saved(kExampleStammDat);
  return saved.replace(saved.find("13.4"), 4, "14.5");
}

// Every signal whose default ends the program, sent during a save held at its sync: the
// terminal is restored, the temporary file removed, and the program ends as by the signal.
class EndedDuringASave : public ::testing::TestWithParam<int> {};

TEST_P(EndedDuringASave, LeavesNoTemporaryFileAndTheTerminalRestored) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  const int sig = GetParam();
  const rlimit noCore{0, 0};  // for the calculator, through the tmux server started below
  setrlimit(RLIMIT_CORE, &noCore);
  TempDir dir;
  dir.write("Stamm.dat", kExampleStammDat);
  TempDir marks;
  const auto held = marks.path() / "held";
  Calculator calc(dir, Held("ZEBRI_TEST_HOLD_FSYNC=" + held.string()));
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

INSTANTIATE_TEST_SUITE_P(EverySignal, EndedDuringASave,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2,
                                           SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPWR, SIGSYS,
                                           SIGTRAP, SIGSTKFLT, SIGIO, SIGABRT, SIGSEGV, SIGBUS, SIGFPE,
                                           SIGILL, SIGRTMIN, SIGRTMAX),
                         [](const ::testing::TestParamInfo<int>& info) {
                           const int sig = info.param;
                           if (sig >= SIGRTMIN) return "RT" + std::to_string(sig - SIGRTMIN);
                           return std::string(sigabbrev_np(sig));
                         });

// A save by a member of the file's group (not its owner) writes the shared file in place: its
// owner, group and mode stay, so that the owner can still write it.
TEST(Save, SharedFileSavedByAGroupMemberKeepsItsOwner) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
  constexpr int kOwner = 1234, kMember = 1235, kGroup = 1234;
  TempDir dir;
  dir.write("Stamm.dat", kExampleStammDat);
  ASSERT_EQ(chown(dir.path().c_str(), kOwner, kGroup), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 02775), 0);
  const std::string file = (dir.path() / "Stamm.dat").string();
  ASSERT_EQ(chown(file.c_str(), kOwner, kGroup), 0);
  ASSERT_EQ(chmod(file.c_str(), 0664), 0);
  struct stat before {};
  ASSERT_EQ(stat(file.c_str(), &before), 0);

  Calculator calc(dir, "",
                  "setpriv --reuid=" + std::to_string(kMember) + " --regid=" + std::to_string(kMember) +
                      " --groups=" + std::to_string(kGroup));
  SaveAndEnd(calc.tmux());

  struct stat after {};
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  EXPECT_EQ(dir.read("Stamm.dat"), Saved());
  EXPECT_EQ(after.st_uid, static_cast<uid_t>(kOwner));
  EXPECT_EQ(after.st_gid, static_cast<gid_t>(kGroup));
  EXPECT_EQ(after.st_mode & 07777, 0664u);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(dir.names(), std::set<std::string>{"Stamm.dat"});
}

// A Stamm.dat with a second name (a hard link kept as a backup, say) is written in place, so
// both names show the saved data.
TEST(Save, HardLinkedStammDatIsWrittenInPlace) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  TempDir other;
  dir.write("Stamm.dat", kExampleStammDat);
  const auto second = other.path() / "STAMM.BAK";
  ASSERT_EQ(link((dir.path() / "Stamm.dat").c_str(), second.c_str()), 0);
  Calculator calc(dir);
  SaveAndEnd(calc.tmux());
  EXPECT_EQ(dir.read("Stamm.dat"), Saved());
  EXPECT_EQ(other.read("STAMM.BAK"), Saved());
  EXPECT_EQ(dir.names(), std::set<std::string>{"Stamm.dat"});
}

}  // namespace
}  // namespace zebri::testing
