// The real program and its terminal: a stop that the kernel drops (the pane's shell and the
// calculator form an orphaned process group, as a terminal's first process does) takes the
// terminal back at once; while the window is too small, typed keys do nothing unseen. Stops
// under a shell with job control: stop_test.cpp.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "calculator.h"

namespace zebri::testing {
namespace {

TEST(Terminal, StopThatTheKernelDropsTakesTheTerminalBackAtOnce) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    SCOPED_TRACE(strsignal(sig));
    TempDir dir;
    dir.write("Stamm.dat", kExampleStammDat);
    Calculator calc(dir);
    Tmux& t = calc.tmux();
    t.waitFor(kMenuPrompt);
    t.keys("Down");
    t.waitFor("\x1b[41m Stammdatenerfassung", true);
    ASSERT_TRUE(calc.alternateScreen());

    calc.signal(sig);
    // The terminal was handed back and is taken again: raw, and the menu repainted on the
    // cleared screen as it stood. No SIGCONT is needed.
    WaitUntil([&] { return calc.alternateScreen() && !calc.cooked(); }, "taking the terminal back");
    std::string s = t.waitFor("\x1b[41m Stammdatenerfassung", true);
    EXPECT_NE(Line(s, 8).find("\x1b[41m Stammdatenerfassung"), std::string::npos) << s;
    EXPECT_FALSE(Stopped(calc.pid()));
    t.keys("Down");  // keys work as before
    t.waitFor("\x1b[41m Einkommensteuer", true);
    t.keys("Up Up Up Enter");
    s = t.waitFor("EXIT=");
    EXPECT_NE(s.find("EXIT=0"), std::string::npos) << s;
  }
}

// The manual's pager runs as a job of its own, whose group is not orphaned: the stop passed on
// to it stops it, and since ours is dropped it goes on at once and redraws itself.
TEST(Terminal, StopThatTheKernelDropsWhileThePagerRunsGivesThePagerBackAtOnce) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  if (std::system("command -v less >/dev/null 2>&1") != 0) GTEST_SKIP() << "less is not installed";
  TempDir dir;
  dir.write("Stamm.dat", kExampleStammDat);
  dir.write("BEDIENUNG.DOC", "Kurze Anleitung\r\nZweite Zeile\r\n");
  Calculator calc(dir, "PAGER=less");
  Tmux& t = calc.tmux();
  t.waitFor(kMenuPrompt);
  t.keys("Up Up Enter");
  t.waitFor("Zweite Zeile");
  const std::vector<pid_t> command = Descendants(calc.pid());
  ASSERT_FALSE(command.empty());

  calc.signal(SIGTSTP);
  WaitUntil(
      [&] {
        for (pid_t p : command)
          if (Stopped(p)) return false;
        return AlternateScreen(t) && t.screen().find("Zweite Zeile") != std::string::npos;
      },
      "the pager going on");
  EXPECT_FALSE(Stopped(calc.pid()));
  t.keys("q");
  std::string s = t.waitForAny({kMenuPrompt, "Weiter mit <Enter>"});
  if (s.find(kMenuPrompt) == std::string::npos) {
    t.keys("Enter");  // the pager ended within a second: the viewer waits
    s = t.waitFor(kMenuPrompt);
  }
  t.keys("Up Enter");
  s = t.waitFor("EXIT=");
  EXPECT_NE(s.find("EXIT=0"), std::string::npos) << s;
}

// Enter and a digit in the wage form while the notice is shown would move the form on unseen.
TEST(Terminal, KeysTypedWhileTheWindowIsTooSmallDoNothing) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  dir.write("Stamm.dat", kExampleStammDat);
  Calculator calc(dir);
  Tmux& t = calc.tmux();
  t.waitFor(kMenuPrompt);
  t.keys("Enter");
  const std::string form = t.waitFor("Monatstabelle");
  const std::string cursor = t.command("display -p -t t '#{cursor_y},#{cursor_x}'");

  t.command("resize-window -t t -x 70 -y 20");
  t.waitFor(
      "Bitte vergr\xC3\xB6\xC3\x9F"
      "ern Sie das Fenster");
  t.keys("2 Enter Enter Escape");
  t.command("resize-window -t t -x 80 -y 25");
  std::string s = t.waitFor("Monatstabelle");
  EXPECT_EQ(s, form);
  EXPECT_EQ(t.command("display -p -t t '#{cursor_y},#{cursor_x}'"), cursor);

  t.keys("Enter");  // the form goes on by a field now
  WaitUntil([&] { return t.command("display -p -t t '#{cursor_y},#{cursor_x}'") != cursor; },
            "the cursor moving to the next field");
  t.keys("Escape");
  t.waitFor(kMenuPrompt);
  t.keys("Up Enter");
  s = t.waitFor("EXIT=");
  EXPECT_NE(s.find("EXIT=0"), std::string::npos) << s;
}

}  // namespace
}  // namespace zebri::testing
