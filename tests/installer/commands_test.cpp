// The command layer over a disk and a home directory: what the four command lines leave in
// the home directory, and what they hand to a COMSPEC interpreter.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <system_error>

#include "installer/commands.h"
#include "installer_fixture.h"

namespace zebri::installer {
namespace {

using testing::Files;
using testing::Place;
using testing::PutFiles;
using testing::Tree;

// Compares the complete home tree after each run, so a missing, altered or stray entry fails the
// case. The expected maps fix the naming rule: an existing directory or file that matches ignoring
// case keeps its spelling and gets the new contents (STAMM.DAT then holds "new master data"),
// while new files take their spelling from the disk.
TEST(InstallCommands, OwnCommandLayer) {
  struct Case {
    const char* name;
    Files homeBefore;
    Files homeAfter;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"fresh home", {},
       {{"ZEBRI93/", ""},
        {"ZEBRI93/ZEBRI93", "program"},
        {"ZEBRI93/Stamm.dat", "new master data"},
        {"ZEBRI93/BEDIENUNG.DOC", "manual"}}},
      {"files overwritten, others kept", {{"ZEBRI93/Stamm.dat", "old"}, {"ZEBRI93/Direkt.dat", "export"}},
       {{"ZEBRI93/", ""},
        {"ZEBRI93/ZEBRI93", "program"},
        {"ZEBRI93/Stamm.dat", "new master data"},
        {"ZEBRI93/BEDIENUNG.DOC", "manual"},
        {"ZEBRI93/Direkt.dat", "export"}}},
      {"directory and names found ignoring case", {{"Zebri93/STAMM.DAT", "old"}},
       {{"Zebri93/", ""},
        {"Zebri93/ZEBRI93", "program"},
        {"Zebri93/STAMM.DAT", "new master data"},
        {"Zebri93/BEDIENUNG.DOC", "manual"}}},
      {"an empty directory is there already", {{"ZEBRI93/sub/", ""}},
       {{"ZEBRI93/", ""},
        {"ZEBRI93/sub/", ""},
        {"ZEBRI93/ZEBRI93", "program"},
        {"ZEBRI93/Stamm.dat", "new master data"},
        {"ZEBRI93/BEDIENUNG.DOC", "manual"}}},
      {"other home files untouched", {{"zebri93.txt", "note"}},
       {{"zebri93.txt", "note"},
        {"ZEBRI93/", ""},
        {"ZEBRI93/ZEBRI93", "program"},
        {"ZEBRI93/Stamm.dat", "new master data"},
        {"ZEBRI93/BEDIENUNG.DOC", "manual"}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place p;
    for (const auto& [name, bytes] : c.homeBefore) {
      // A trailing slash marks a directory, the notation Tree() returns. PutFiles creates only
      // files and their parents, so an empty directory has to be made here.
      if (name.ends_with('/')) std::filesystem::create_directories(p.home() / name);
      else PutFiles(p.home(), {{name, bytes}});
    }
    // One of the command lines is a cd, and the working directory belongs to the whole process, so
    // a change left behind would also reach later tests.
    const auto cwd = std::filesystem::current_path();
    RunInstallCommands({p.disk(), p.home()}, "");
    EXPECT_EQ(Tree(p.home()), c.homeAfter);
    EXPECT_EQ(Tree(p.disk()), testing::kDisk);
    EXPECT_EQ(std::filesystem::current_path(), cwd);
  }
}

TEST(InstallCommands, ProgramStaysExecutable) {
  Place p;
  // PutFiles writes ordinary files without the execute bit. Adding it, rather than replacing the
  // permissions, keeps the file readable for the copy.
  std::filesystem::permissions(p.disk() / "ZEBRI93", std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  RunInstallCommands({p.disk(), p.home()}, "");
  const auto perms = std::filesystem::status(p.home() / "ZEBRI93" / "ZEBRI93").permissions();
  EXPECT_NE(perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
}

// Installing from the installed directory itself must not empty its files.
TEST(InstallCommands, RunFromTheTargetDirectory) {
  Place p;
  PutFiles(p.home() / "ZEBRI93", testing::kDisk);
  // Source and target are the same files here, so a copy that truncated the target before reading
  // the source would leave empty contents and fail the comparison.
  RunInstallCommands({p.home() / "ZEBRI93", p.home()}, "");
  Files expected = {{"ZEBRI93/", ""}};
  for (const auto& [name, bytes] : testing::kDisk) expected["ZEBRI93/" + name] = bytes;
  EXPECT_EQ(Tree(p.home()), expected);
}

TEST(InstallCommands, ComspecGetsTheLinesUnchanged) {
  Place p;
  const auto log = p.dir.path() / "log";
  const auto script = p.dir.path() / "interpreter";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s|%s\\n' \"$(pwd)\" \"$1\" \"$2\" >> '" << log.string()
                        << "'\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  RunInstallCommands({p.disk(), p.home()}, script.string());
  const std::string at = p.disk().string();
  // All four lines start with the disk directory: each command gets its own process, so the drive
  // change and the cd do not carry over.
  EXPECT_EQ(Tree(p.dir.path())["log"], at + "|/C|IF NOT EXIST c:\\zebri93\\*.* MD c:\\zebri93\n" + at +
                                           "|/C|COPY *.* c:\\zebri93 >nul\n" + at + "|/C|c:\n" + at +
                                           "|/C|cd\\zebri93\n");
  EXPECT_EQ(Tree(p.home()), Files{});
}

TEST(InstallCommands, MissingInterpreterIsReported) {
  Place p;
  // An interpreter that cannot be started raises an error; the empty home below shows that no
  // built-in copying steps in for it.
  EXPECT_THROW(RunInstallCommands({p.disk(), p.home()}, (p.dir.path() / "none").string()), std::system_error);
  EXPECT_EQ(Tree(p.home()), Files{});
}

// Matching ignores case, and "*.*" also accepts a name without a dot, as in DOS; otherwise the
// program file ZEBRI93 would not match the COPY pattern.
TEST(InstallCommands, NameMatches) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"*.*", "ZEBRI93", true},      {"*.*", "Stamm.dat", true}, {"*.DAT", "Stamm.dat", true},
      {"*.DAT", "BEDIENUNG.DOC", false}, {"ST?MM.*", "stamm.dat", true}, {"st*", "Direkt.dat", false},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(NameMatches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

}  // namespace
}  // namespace zebri::installer
