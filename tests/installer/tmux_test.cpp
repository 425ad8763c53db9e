// The real installer in a real terminal: Esc copies nothing, a function key copies and shows
// the closing box.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "installer_fixture.h"

namespace zebri::installer {
namespace {

using testing::Files;
using testing::Place;
using testing::Tree;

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
  explicit Tmux(const std::string& command) : socket_("zebri-inst-" + std::to_string(getpid())) {
    Run(tmux() + " new-session -d -s inst -x 80 -y 25 '" + command + "'");
  }
  ~Tmux() { Run(tmux() + " kill-server 2>/dev/null"); }
  void keys(const std::string& keys) { Run(tmux() + " send-keys -t inst " + keys); }
  std::string waitFor(const std::string& text) {
    std::string s;
    for (int i = 0; i < 100; ++i) {
      s = Run(tmux() + " capture-pane -p -t inst");
      if (s.find(text) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return s;
  }

 private:
  std::string tmux() const { return "tmux -L " + socket_; }
  std::string socket_;
};

std::string Command(const Place& p) {
  const char* bin = std::getenv("ZEBRI_BINARY_DIR");
  return "cd " + p.disk().string() + " && env -u COMSPEC HOME=" + p.home().string() + " " +
         (bin ? bin : ".") + "/dist/installer; echo EXIT=$? in $(pwd); sleep 30";
}

TEST(InstallerProgram, EscOrAnyKey) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  ASSERT_NE(std::getenv("ZEBRI_BINARY_DIR"), nullptr);
  {
    Place p;
    Tmux t(Command(p));
    std::string s = t.waitFor("Abbruch mit ESC");
    EXPECT_NE(s.find("  ╔═════"), std::string::npos) << s;
    EXPECT_NE(s.find("║                        Installation ZEBRI 93                            ║"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("WARNUNG:    vorhandene Daten werden überschrieben  !!"), std::string::npos) << s;
    t.keys("Escape");
    s = t.waitFor("EXIT=");
    EXPECT_NE(s.find("EXIT=0 in " + p.disk().string()), std::string::npos) << s;
    EXPECT_EQ(s.find("Installation"), std::string::npos) << s;
    EXPECT_EQ(Tree(p.home()), Files{});
  }
  {
    Place p;
    Tmux t(Command(p));
    t.waitFor("Abbruch mit ESC");
    t.keys("F5");
    std::string s = t.waitFor("EXIT=");
    EXPECT_NE(s.find("EXIT=0 in " + p.disk().string()), std::string::npos) << s;
    EXPECT_NE(s.find("║        Das Programm befindet sich nun auf der Festplatte.               ║"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("Druckeranpassung und Farbmonitor einzustellen."), std::string::npos) << s;
    EXPECT_EQ(s.find("Abbruch mit ESC"), std::string::npos) << s;
    EXPECT_EQ(Tree(p.home() / "ZEBRI93"), testing::kDisk);
  }
}

}  // namespace
}  // namespace zebri::installer
