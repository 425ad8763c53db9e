// The real installer in a real terminal: Esc copies nothing, a function key copies and shows
// the closing box.
#include <gtest/gtest.h>

#include <cstdlib>

#include "installer_fixture.h"
#include "support/tmux.h"

namespace zebri::installer {
namespace {

using testing::Files;
using testing::Place;
using testing::Tree;

using zebri::testing::Tmux;
using zebri::testing::TmuxInstalled;

// Builds the shell line for the terminal. COMSPEC is removed so that a value from the environment
// cannot redirect the commands, and HOME points at the test's own directory. The echo follows a
// semicolon, so it runs whatever the installer returns, and gives the tests a final text to wait
// for.
std::string Command(const Place& p) {
  const char* bin = std::getenv("ZEBRI_BINARY_DIR");
  return "cd " + p.disk().string() + " && env -u COMSPEC HOME=" + p.home().string() + " " +
         (bin ? bin : ".") + "/dist/installer; echo EXIT=$? in $(pwd)";
}

TEST(InstallerProgram, EscOrAnyKey) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  // Without the variable, Command() falls back to ".", which after its cd means the disk
  // directory, where there is no dist/installer.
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
    // Not even an empty ZEBRI93 directory may appear, since Tree() lists directories too.
    EXPECT_EQ(Tree(p.home()), Files{});
  }
  {
    Place p;
    Tmux t(Command(p));
    t.waitFor("Abbruch mit ESC");
    // Terminals send F5 as a sequence that begins with the Esc byte, so this also checks that the
    // installer does not take it for a lone Esc and cancel.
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
