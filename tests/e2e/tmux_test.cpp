// The real program in a real terminal: tmux runs it at 80 x 25, keys are sent and the screen is read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace {

std::string Run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  pclose(pipe);
  return out;
}

class Tmux {
 public:
  explicit Tmux(const std::string& command) : socket_("zebri-e2e-" + std::to_string(getpid())) {
    Run(tmux() + " new-session -d -s e2e -x 80 -y 25 '" + command + "'");
  }
  ~Tmux() { Run(tmux() + " kill-server 2>/dev/null"); }

  void keys(const std::string& keys) { Run(tmux() + " send-keys -t e2e " + keys); }
  std::string screen(bool withColours = false) {
    return Run(tmux() + " capture-pane -p " + (withColours ? "-e " : "") + "-t e2e");
  }
  // Waits until the screen shows the text; returns the screen.
  std::string waitFor(const std::string& text, bool withColours = false) {
    std::string s;
    for (int i = 0; i < 100; ++i) {
      s = screen(withColours);
      if (s.find(text) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return s;
  }

 private:
  std::string tmux() const { return "tmux -L " + socket_; }
  std::string socket_;
};

std::string Line(const std::string& screen, int row) {
  std::size_t start = 0;
  for (int r = 1; r < row && start != std::string::npos; ++r) {
    start = screen.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return "";
  return screen.substr(start, screen.find('\n', start) - start);
}

TEST(EndToEnd, StartScreenMenuMoveAndEnd) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  const char* bin = std::getenv("ZEBRI_BINARY_DIR");
  ASSERT_NE(bin, nullptr);
  zebri::testing::TempDir dir;
  dir.write("Stamm.dat", zebri::testing::kExampleStammDat);

  Tmux t("cd " + dir.path().string() + " && " + bin + "/dist/ZEBRI93; echo EXIT=$?; sleep 30");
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
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  const char* bin = std::getenv("ZEBRI_BINARY_DIR");
  ASSERT_NE(bin, nullptr);
  zebri::testing::TempDir dir;
  dir.write("Stamm.dat", zebri::testing::kExampleStammDat);

  Tmux t("cd " + dir.path().string() + " && " + bin + "/dist/ZEBRI93; echo EXIT=$?; sleep 30");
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
