// The calculator as a job of an interactive shell with job control, stopped from outside: it
// gives the terminal back to the shell and a single `fg` brings it back; a pager it runs for the
// manual stops with it and comes back with it.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "calculator.h"

namespace zebri::testing {
namespace {

constexpr const char* kShellPrompt = "SHELL:";

// An interactive bash in the pane; the calculator is started from it as a user would.
class ShellJob {
 public:
  explicit ShellJob(const TempDir& dir, const std::string& env = "")
      : tmux_(std::string("env PS1=") + kShellPrompt + " bash --norc --noprofile -i") {
    tmux_.waitFor(kShellPrompt);
    type("cd " + dir.path().string() + " && " + env + " sh -c 'echo $$ >" + pidFile_.string() + "; exec " +
         BinaryDir() + "/dist/ZEBRI93'");
  }

  Tmux& tmux() { return tmux_; }
  pid_t pid() {
    if (pid_ <= 1) pid_ = PidFrom(pidFile_);
    return pid_;
  }
  // A command line typed at the shell, and Enter.
  void type(const std::string& line) {
    tmux_.keys("-l " + Quoted(line));
    tmux_.keys("Enter");
  }
  // The exit status of the last job, asked of the shell once the calculator has ended.
  std::string exitStatus() {
    type("echo EXIT=$?");
    const std::string s = tmux_.waitFor("\nEXIT=");
    const auto at = s.rfind("\nEXIT=") + 1;
    return s.substr(at, s.find('\n', at) - at);
  }

 private:
  static std::string Quoted(const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  }

  TempDir scratch_;
  std::filesystem::path pidFile_ = scratch_.path() / "calculator.pid";
  Tmux tmux_;
  pid_t pid_ = -1;
};

TEST(Stop, UnderAShellWithJobControlFgBringsTheCalculatorBack) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    SCOPED_TRACE(strsignal(sig));
    TempDir dir;
    dir.write("Stamm.dat", kExampleStammDat);
    ShellJob job(dir);
    Tmux& t = job.tmux();
    t.waitFor(kMenuPrompt);
    t.keys("Down");
    t.waitFor("\x1b[41m Stammdatenerfassung", true);

    kill(job.pid(), sig);
    std::string s = t.waitFor("Stopped");
    EXPECT_FALSE(AlternateScreen(t)) << "the program's screen is left";
    EXPECT_EQ(s.find(kMenuPrompt), std::string::npos) << s;
    EXPECT_TRUE(Stopped(job.pid()));

    job.type("fg");
    WaitUntil([&] { return AlternateScreen(t) && !Cooked(t); }, "taking the terminal again");
    s = t.waitFor("\x1b[41m Stammdatenerfassung", true);  // repainted as it stood
    EXPECT_NE(Line(s, 8).find("\x1b[41m Stammdatenerfassung"), std::string::npos) << s;
    t.keys("Up Up Enter");
    WaitUntil([&] { return !Running(job.pid()); }, "the end of the calculator");
    EXPECT_EQ(job.exitStatus(), "EXIT=0");
  }
}

// Without this the pager ran on with the terminal raw, ate the first key typed at the shell,
// and the first `fg` stopped again.
TEST(Stop, PagerStopsWithTheCalculatorAndComesBackWithIt) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  if (std::system("command -v less >/dev/null 2>&1") != 0) GTEST_SKIP() << "less is not installed";
  TempDir dir;
  dir.write("Stamm.dat", kExampleStammDat);
  dir.write("BEDIENUNG.DOC", "Kurze Anleitung\r\nZweite Zeile\r\n");
  ShellJob job(dir, "PAGER=less");
  Tmux& t = job.tmux();
  t.waitFor(kMenuPrompt);
  t.keys("Up Up Enter");
  t.waitFor("Zweite Zeile");
  const std::vector<pid_t> command = Descendants(job.pid());
  ASSERT_FALSE(command.empty());

  kill(job.pid(), SIGTSTP);
  t.waitFor("Stopped");
  WaitUntil(
      [&] {
        for (pid_t p : command)
          if (Running(p) && !Stopped(p)) return false;
        return true;
      },
      "the pager stopping");
  EXPECT_TRUE(Stopped(job.pid()));
  job.type("echo ANGEKOMMEN");  // every key reaches the shell
  std::string s = t.waitFor("\nANGEKOMMEN");
  EXPECT_EQ(s.find("Zweite Zeile"), std::string::npos) << s;

  job.type("fg");
  t.waitFor("Zweite Zeile");
  for (pid_t p : command) EXPECT_FALSE(Stopped(p)) << p;
  t.keys("q");  // the pager ends; the calculator takes the terminal again
  s = t.waitForAny({kMenuPrompt, "Weiter mit <Enter>"});
  if (s.find(kMenuPrompt) == std::string::npos) {
    t.keys("Enter");  // the pager ended within a second: the viewer waits
    s = t.waitFor(kMenuPrompt);
  }
  EXPECT_TRUE(AlternateScreen(t));
  t.keys("Up Enter");
  WaitUntil([&] { return !Running(job.pid()); }, "the end of the calculator");
  EXPECT_EQ(job.exitStatus(), "EXIT=0");
}

}  // namespace
}  // namespace zebri::testing
