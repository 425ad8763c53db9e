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

enum class Kind { Program, File, Link };
struct InstalledFile {
  const char* path;  // below the prefix
  Kind kind;
  const char* target = "";  // of a link
};

// What `cmake --install` puts below the prefix: programs on PATH, the installer under libexec,
// the distribution in the share folder with links to the two programs it holds, compressed man
// pages and the package's documents.
const InstalledFile kInstalled[] = {
    {"bin/ZEBRI93", Kind::Program},
    {"bin/zebri93", Kind::Link, "ZEBRI93"},
    {"bin/lohn93", Kind::Program},
    {"bin/prn2pdf", Kind::Program},
    {"libexec/zebri93/installer", Kind::Program},
    {"share/zebri93/installer", Kind::Link, "../../libexec/zebri93/installer"},
    {"share/zebri93/ZEBRI93", Kind::Link, "../../bin/ZEBRI93"},
    {"share/zebri93/LIST", Kind::Program},
    {"share/zebri93/Stamm.dat", Kind::File},
    {"share/zebri93/BEDIENUNG.DOC", Kind::File},
    {"share/man/man1/ZEBRI93.1.gz", Kind::File},
    {"share/man/man1/zebri93.1.gz", Kind::Link, "ZEBRI93.1.gz"},
    {"share/man/man1/lohn93.1.gz", Kind::File},
    {"share/man/man1/prn2pdf.1.gz", Kind::File},
    {"share/man/man1/installer.1.gz", Kind::File},
    {"share/bash-completion/completions/lohn93", Kind::File},
    {"share/bash-completion/completions/prn2pdf", Kind::File},
    {"share/doc/zebri93/README.md", Kind::File},
    {"share/doc/zebri93/copyright", Kind::File},
    {"share/doc/zebri93/changelog.gz", Kind::File},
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
  // `cmake --install --strip` of the build into prefix/ of the test's folder.
  fs::path Install() {
    const fs::path prefix = dir_.path() / "prefix";
    EXPECT_EQ(Status(std::string(ZEBRI_CMAKE_COMMAND) + " --install '" + binaryDir_ + "' --strip --prefix '" +
                     prefix.string() + "' >install.log 2>&1"),
              0)
        << dir_.read("install.log");
    return prefix;
  }
  std::string binaryDir_;
  TempDir dir_;
};

TEST_F(Installed, TreeHoldsEveryFile) {
  const fs::path prefix = Install();
  for (const InstalledFile& f : kInstalled) {
    SCOPED_TRACE(f.path);
    const fs::path path = prefix / f.path;
    EXPECT_EQ(fs::is_symlink(path), f.kind == Kind::Link);
    EXPECT_TRUE(fs::is_regular_file(path));  // a link's target is there
    if (f.kind == Kind::Link) {
      EXPECT_EQ(fs::read_symlink(path).string(), f.target);
    } else {
      EXPECT_EQ(Executable(path), f.kind == Kind::Program);
    }
  }
  // Stripped: no symbol table left in the programs.
  for (const char* program : {"bin/ZEBRI93", "bin/lohn93", "bin/prn2pdf", "libexec/zebri93/installer"})
    EXPECT_NE(RunShell("file -b '" + (prefix / program).string() + "'").find(", stripped"), std::string::npos)
        << program;
  EXPECT_EQ(dir_.read("prefix/share/zebri93/Stamm.dat"), dir_.read(binaryDir_ + "/dist/Stamm.dat"));
  for (const char* program : {"ZEBRI93", "zebri93"})
    EXPECT_EQ(RunShell("'" + prefix.string() + "/bin/" + program + "' --version"),
              "ZEBRI93 " ZEBRI_VERSION "\n");
  for (const char* program : {"lohn93", "prn2pdf"})
    EXPECT_EQ(RunShell("'" + prefix.string() + "/bin/" + program + "' --version"),
              std::string(program) + " " ZEBRI_VERSION "\n");
  EXPECT_EQ(RunShell("'" + prefix.string() + "/share/zebri93/installer' --version"),
            "installer " ZEBRI_VERSION "\n");
  // The installed lohn93 without a Stamm.dat names the sample of the installed share folder.
  fs::create_directory(dir_.path() / "empty");
  const std::string missing = RunShell("cd '" + (dir_.path() / "empty").string() + "' && '" +
                                       prefix.string() + "/bin/lohn93' x.csv 2>&1 </dev/null");
  EXPECT_NE(
      missing.find("; a sample lies in " + fs::canonical(prefix / "share/zebri93/Stamm.dat").string() + "\n"),
      std::string::npos)
      << missing;
  // Every man page names the version and a date on its title line.
  for (const char* page : {"ZEBRI93", "lohn93", "prn2pdf", "installer"}) {
    const std::string title =
        RunShell("gzip -dc '" + prefix.string() + "/share/man/man1/" + page + ".1.gz' | head -n 1");
    EXPECT_NE(title.find(" 1 \""), std::string::npos) << title;
    EXPECT_EQ(title.find(" 1 \"\""), std::string::npos) << "no date: " << title;
    EXPECT_NE(title.find("ZEBRI93 " ZEBRI_VERSION), std::string::npos) << title;
  }
  const std::string changelog = RunShell("gzip -dc '" + prefix.string() + "/share/doc/zebri93/changelog.gz'");
  EXPECT_EQ(changelog.rfind("zebri93 (" ZEBRI_VERSION ") unstable; urgency=medium\n", 0), 0u) << changelog;
  EXPECT_NE(dir_.read("prefix/share/doc/zebri93/copyright").find("License: Expat\n"), std::string::npos);
}

// The installed completion scripts load in bash and complete the installed programs' options,
// the values of an option, and files.
TEST_F(Installed, BashCompletion) {
  if (Status("command -v bash >/dev/null") != 0) GTEST_SKIP() << "bash is not installed";
  const fs::path prefix = Install();
  dir_.write("cases.csv", "");
  struct Case {
    const char* program;
    const char* words;  // before the cursor, the word under it last
    const char* offered;
  };
  // clang-format off
  const Case cases[] = {
      {"lohn93",  "--out",                "--output --output-format"},
      {"lohn93",  "--encoding ''",        "utf-8 cp1252 latin1 cp437 utf-16"},
      {"lohn93",  "--output-format = j",  "jsonl"},
      {"lohn93",  "--delimiter ''",       ", ; tab"},
      {"lohn93",  "-o cas",               "cases.csv"},
      {"lohn93",  "--quiet cas",          "cases.csv"},
      {"prn2pdf", "--pa",                 "--paper"},
      {"prn2pdf", "--paper l",            "letter"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.words);
    const std::string script =
        "PATH='" + prefix.string() + "/bin':$PATH; . '" + prefix.string() +
        "/share/bash-completion/completions/" + c.program + "'; COMP_WORDS=(" + c.program + " " + c.words +
        "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
        "$(complete -p " +
        c.program + " | sed 's/.*-F \\([^ ]*\\) .*/\\1/') " + c.program + "; echo \"${COMPREPLY[*]}\"";
    dir_.write("complete.sh", script);
    EXPECT_EQ(RunShell("cd '" + dir_.path().string() + "' && bash complete.sh 2>&1"),
              std::string(c.offered) + "\n");
  }
}

// From the start screen to the manual (up twice from the first entry wraps to it), through the
// pager and back, then "Ende".
void ReadManualAndEnd(Tmux& t) {
  std::string s = t.waitFor("Bitte w\xC3\xA4hlen Sie");
  EXPECT_NE(Line(s, 2).find("ZEBRI-V 93 / V.3.4"), std::string::npos) << s;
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

// The installed installer, run in the installed share folder through its link, copies the
// distribution to ~/ZEBRI93, the calculator among it; the copy started there finds its master
// data and its manual.
TEST_F(Installed, InstallerSetsUpAUserWhoStartsTheCalculator) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  if (Status("command -v less >/dev/null") != 0) GTEST_SKIP() << "less is not installed";
  const fs::path prefix = Install(), home = dir_.path() / "home";
  fs::create_directory(home);
  const std::string env = "env -u COMSPEC HOME='" + home.string() + "' PATH='" + prefix.string() +
                          "/bin:/usr/bin:/bin' PAGER=less ";
  {
    Tmux t("cd '" + prefix.string() + "/share/zebri93' && " + env + "./installer; echo EXIT=$?");
    t.waitFor("Abbruch mit ESC");
    t.keys("Enter");
    const std::string s = t.waitFor("EXIT=");
    EXPECT_NE(s.find("EXIT=0"), std::string::npos) << s;
  }
  for (const char* f : {"Stamm.dat", "BEDIENUNG.DOC", "LIST", "installer", "ZEBRI93"}) {
    EXPECT_TRUE(fs::is_regular_file(home / "ZEBRI93" / f)) << f;
    EXPECT_FALSE(fs::is_symlink(home / "ZEBRI93" / f)) << f;
  }
  Tmux t("cd '" + (home / "ZEBRI93").string() + "' && " + env + "./ZEBRI93; echo EXIT=$?");
  ReadManualAndEnd(t);
}

// The installed command started in a folder that holds only a Stamm.dat shows the manual of the
// installed share folder.
TEST_F(Installed, ManualFoundInTheShareFolder) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  if (Status("command -v less >/dev/null") != 0) GTEST_SKIP() << "less is not installed";
  const fs::path prefix = Install(), work = dir_.path() / "work";
  fs::create_directory(work);
  fs::copy_file(prefix / "share/zebri93/Stamm.dat", work / "Stamm.dat");
  Tmux t("cd '" + work.string() + "' && env PATH='" + prefix.string() +
         "/bin:/usr/bin:/bin' PAGER=less zebri93; echo EXIT=$?");
  ReadManualAndEnd(t);
  EXPECT_FALSE(fs::exists(work / "BEDIENUNG.DOC"));
}

// The Debian package holds the same tree below /usr and names the libraries it needs, but no
// essential package.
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
  EXPECT_EQ(depends.find("libc-bin"), std::string::npos) << depends;
  const std::string contents = RunShell("dpkg-deb -c '" + deb + "'");
  for (const InstalledFile& f : kInstalled) {
    std::string entry = std::string("./usr/") + f.path;
    if (f.kind == Kind::Link) entry += std::string(" -> ") + f.target;
    EXPECT_NE(contents.find(entry + "\n"), std::string::npos) << entry << "\n" << contents;
  }
}

}  // namespace
