// The real program in a real terminal: tmux runs it at 80 x 25, keys are sent and the screen is read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/temp_dir.h"
#include "support/tmux.h"

namespace {

using zebri::testing::Line;
using zebri::testing::Tmux;
using zebri::testing::TmuxInstalled;

// The calculator started in the directory with the example master data; its exit status is
// shown when it ends.
std::string CalculatorIn(const zebri::testing::TempDir& dir) {
  dir.write("Stamm.dat", zebri::testing::kExampleStammDat);
  return "cd " + dir.path().string() + " && " + std::getenv("ZEBRI_BINARY_DIR") +
         "/dist/ZEBRI93; echo EXIT=$?";
}

TEST(EndToEnd, StartScreenMenuMoveAndEnd) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  ASSERT_NE(std::getenv("ZEBRI_BINARY_DIR"), nullptr);
  zebri::testing::TempDir dir;
  Tmux t(CalculatorIn(dir));
  std::string s = t.waitFor("Bitte w\xC3\xA4hlen Sie");
  EXPECT_NE(Line(s, 2).find("ZEBRI-V 93 / V.3.4"), std::string::npos) << s;
  EXPECT_NE(Line(s, 3).find("g\xC3\xBCltig ab 01.01.93"), std::string::npos) << s;
  EXPECT_NE(Line(s, 6).find("Nettolohnberechnung"), std::string::npos) << s;
  EXPECT_NE(Line(s, 18).find("Ende"), std::string::npos) << s;

  // The highlight (red background on the colour monitor) moves to the second entry.
  t.keys("Down");
  std::string c = t.waitFor("\x1b[41m Stammdatenerfassung", true);
  EXPECT_NE(Line(c, 8).find("\x1b[41m Stammdatenerfassung"), std::string::npos) << c;
  EXPECT_EQ(Line(c, 6).find("\x1b[41m"), std::string::npos) << c;

  // Up twice wraps round to "Ende"; Enter ends the program.
  t.keys("Up Up Enter");
  s = t.waitFor("EXIT=");
  EXPECT_NE(s.find("EXIT=0"), std::string::npos) << s;
}

// Menu entry 1, a monthly case of 3000 DM in class I typed field by field, the result beside
// the form, then Esc to the menu and the end.
TEST(EndToEnd, NetWageCalculation) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  ASSERT_NE(std::getenv("ZEBRI_BINARY_DIR"), nullptr);
  zebri::testing::TempDir dir;
  Tmux t(CalculatorIn(dir));
  t.waitFor("Bitte w\xC3\xA4hlen Sie");
  t.keys("Enter");
  std::string s = t.waitFor("Monatstabelle");
  EXPECT_NE(Line(s, 2).find("N E T T O L O H N B E R E C H N U N G"), std::string::npos) << s;
  t.keys("Enter Enter Enter Enter Enter Enter 1 Enter Enter Enter 3000 Enter Enter Enter Enter");
  s = t.waitFor("AUSZAHLUNG");
  EXPECT_NE(Line(s, 5).find("Bruttoarbeitslohn..........    3000.00"), std::string::npos) << s;
  EXPECT_NE(Line(s, 13).find("NETTOLOHN" + std::string(20, ' ') + "1953.27"), std::string::npos) << s;
  EXPECT_NE(Line(s, 16).find("AUSZAHLUNG" + std::string(19, ' ') + "1953.27"), std::string::npos) << s;
  EXPECT_NE(Line(s, 17).find("Steuerpflichtig... <    3000.00>"), std::string::npos) << s;
  EXPECT_NE(Line(s, 21).find("<D> = Drucken"), std::string::npos) << s;

  t.keys("Escape");
  t.waitFor("Bitte w\xC3\xA4hlen Sie");
  t.keys("Up Enter");
  s = t.waitFor("EXIT=");
  EXPECT_NE(s.find("EXIT=0"), std::string::npos) << s;
}

}  // namespace
