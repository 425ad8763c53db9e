// The real program and its terminal: stopped from outside it gives the terminal back and takes it
// again on continue; while the window is too small, typed keys do nothing unseen.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "calculator.h"

namespace zebri::testing {
namespace {

TEST(Terminal, StopGivesTheTerminalBackAndContinueRepaints) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  dir.write("Stamm.dat", kExampleStammDat);
  Calculator calc(dir);
  Tmux& t = calc.tmux();
  t.waitFor(kMenuPrompt);
  ASSERT_TRUE(calc.alternateScreen());
  ASSERT_FALSE(calc.cooked());

  calc.signal(SIGTSTP);
  WaitUntil([&] { return !calc.alternateScreen(); }, "leaving the program's screen");
  EXPECT_TRUE(calc.cooked());
  EXPECT_EQ(t.screen().find(kMenuPrompt), std::string::npos);

  calc.signal(SIGCONT);
  WaitUntil([&] { return calc.alternateScreen(); }, "taking the program's screen again");
  std::string s = t.waitFor(kMenuPrompt);  // repainted on the cleared screen
  EXPECT_NE(Line(s, 6).find("Nettolohnberechnung"), std::string::npos) << s;
  EXPECT_FALSE(calc.cooked());
  t.keys("Down");  // keys work as before
  s = t.waitFor("\x1b[41m Stammdatenerfassung", true);
  t.keys("Up Up Enter");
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
