// The installed tree and the Debian package: every file in its place, and a user set up by the
// installed installer starts the installed calculator and reads its manual.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "support/tmux.h"
#include "zebri_version.h"

namespace {

namespace fs = std::filesystem;
using zebri::testing::Line;
using zebri::testing::RunShell;
using zebri::testing::TempDir;
using zebri::testing::Tmux;
using zebri::testing::TmuxInstalled;

// What `cmake --install` puts below the prefix; `true` marks a program.
const std::pair<const char*, bool> kInstalled[] = {
    {"bin/ZEBRI93", true},
    {"bin/lohn93", true},
    {"bin/prn2pdf", true},
    {"share/zebri93/installer", true},
    {"share/zebri93/LIST", true},
    {"share/zebri93/Stamm.dat", false},
    {"share/zebri93/BEDIENUNG.DOC", false},
    {"share/man/man1/ZEBRI93.1", false},
    {"share/man/man1/lohn93.1", false},
};

bool Executable(const fs::path& p) { return access(p.c_str(), X_OK) == 0; }

int Status(const std::string& command) {
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

class Installed : public testing::Test {
 protected:
  void SetUp() override {
    binaryDir_ = std::getenv("ZEBRI_BINARY_DIR") ? std::getenv("ZEBRI_BINARY_DIR") : "";
    if (binaryDir_.empty()) GTEST_SKIP() << "ZEBRI_BINARY_DIR is not set";
  }
  std::string binaryDir_;
  TempDir dir_;
};

TEST_F(Installed, TreeHoldsEveryFile) {
  const fs::path prefix = dir_.path() / "prefix";
  ASSERT_EQ(Status(std::string(ZEBRI_CMAKE_COMMAND) + " --install '" + binaryDir_ + "' --prefix '" +
                   prefix.string() + "' >install.log 2>&1"),
            0)
      << dir_.read("install.log");
  for (const auto& [file, program] : kInstalled) {
    EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
    EXPECT_EQ(Executable(prefix / file), program) << file;
  }
  EXPECT_EQ(dir_.read("prefix/share/zebri93/Stamm.dat"), dir_.read(binaryDir_ + "/dist/Stamm.dat"));
  EXPECT_EQ(RunShell("'" + prefix.string() + "/bin/ZEBRI93' --version"), "ZEBRI93 " ZEBRI_VERSION "\n");
  for (const char* program : {"lohn93", "prn2pdf"})
    EXPECT_EQ(RunShell("'" + prefix.string() + "/bin/" + program + "' --version"),
              std::string(program) + " " ZEBRI_VERSION "\n");
  EXPECT_NE(dir_.read("prefix/share/man/man1/lohn93.1").find(ZEBRI_VERSION), std::string::npos);
}

// The installed installer, run in the installed share folder, copies the distribution to
// ~/ZEBRI93; the installed calculator started there finds its master data and its manual viewer.
TEST_F(Installed, InstallerSetsUpAUserWhoStartsTheCalculator) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  if (Status("command -v less >/dev/null") != 0) GTEST_SKIP() << "less is not installed";
  const fs::path prefix = dir_.path() / "prefix", home = dir_.path() / "home";
  fs::create_directory(home);
  ASSERT_EQ(Status(std::string(ZEBRI_CMAKE_COMMAND) + " --install '" + binaryDir_ + "' --prefix '" +
                   prefix.string() + "' >/dev/null 2>&1"),
            0);
  const std::string env = "env -u COMSPEC HOME='" + home.string() + "' PATH='" + prefix.string() +
                          "/bin:/usr/bin:/bin' PAGER=less ";
  {
    Tmux t("cd '" + prefix.string() + "/share/zebri93' && " + env + "./installer; echo EXIT=$?");
    t.waitFor("Abbruch mit ESC");
    t.keys("Enter");
    const std::string s = t.waitFor("EXIT=");
    EXPECT_NE(s.find("EXIT=0"), std::string::npos) << s;
  }
  for (const char* f : {"Stamm.dat", "BEDIENUNG.DOC", "LIST", "installer"})
    EXPECT_TRUE(fs::is_regular_file(home / "ZEBRI93" / f)) << f;

  Tmux t("cd '" + (home / "ZEBRI93").string() + "' && " + env + "ZEBRI93; echo EXIT=$?");
  std::string s = t.waitFor("Bitte w\xC3\xA4hlen Sie");
  EXPECT_NE(Line(s, 2).find("ZEBRI-V 93 / V.3.4"), std::string::npos) << s;
  // Up from the first entry wraps to "Ende", once more to the manual.
  t.keys("Up Up Enter");
  s = t.waitFor("BEDIENUNGSANLEITUNG");
  t.keys("q");
  // Left within a second, the pager may not have waited for the user: the viewer asks for Enter.
  s = t.waitForAny({"Bitte w\xC3\xA4hlen Sie", "Weiter mit <Enter>"});
  if (s.find("Weiter mit <Enter>") != std::string::npos) t.keys("Enter");
  t.waitFor("Bitte w\xC3\xA4hlen Sie");
  t.keys("Up Enter");
  s = t.waitFor("EXIT=");
  EXPECT_NE(s.find("EXIT=0"), std::string::npos) << s;
}

// The Debian package holds the same tree below /usr and names the libraries it needs.
TEST_F(Installed, DebianPackage) {
  if (Status("command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null") != 0)
    GTEST_SKIP() << "dpkg-dev is not installed";
  ASSERT_EQ(Status(std::string(ZEBRI_CPACK_COMMAND) + " -G DEB --config '" + binaryDir_ +
                   "/CPackConfig.cmake' -B '" + dir_.path().string() + "/pkg' >cpack.log 2>&1"),
            0)
      << dir_.read("cpack.log");
  const std::string deb = RunShell("ls '" + dir_.path().string() + "'/pkg/*.deb | head -n 1 | tr -d '\\n'");
  ASSERT_FALSE(deb.empty());
  EXPECT_NE(deb.find("zebri93_" ZEBRI_VERSION "_"), std::string::npos) << deb;
  const std::string info = RunShell("dpkg-deb -I '" + deb + "'");
  EXPECT_NE(info.find("Package: zebri93"), std::string::npos) << info;
  EXPECT_NE(info.find("Version: " ZEBRI_VERSION), std::string::npos) << info;
  const std::string depends = Line(info.substr(info.find(" Depends:")), 1);
  for (const char* lib :
       {"libc6", "libstdc++6", "libcsv3", "libfmt", "libcairo2", "libfontconfig1", "fonts-dejavu-core"})
    EXPECT_NE(depends.find(lib), std::string::npos) << depends;
  const std::string contents = RunShell("dpkg-deb -c '" + deb + "'");
  for (const auto& [file, program] : kInstalled)
    EXPECT_NE(contents.find(std::string("./usr/") + file + "\n"), std::string::npos) << file << "\n"
                                                                                     << contents;
}

}  // namespace
