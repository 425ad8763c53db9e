// The command lines of the calculator, the installer and lohn93: --help and --version on
// standard output (a failure to write them is an error), every error message starting with the
// program's name, and lohn93's message for a missing Stamm.dat.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "zebri_version.h"

namespace {

namespace fs = std::filesystem;
using zebri::testing::TempDir;

struct ProgramRun {
  int status;
  std::string out, err;
};

std::string Dist() { return std::string(std::getenv("ZEBRI_BINARY_DIR")) + "/dist"; }

// `program arguments` of the distribution folder run in `dir`, with HOME in `dir`/home.
ProgramRun RunIn(const TempDir& dir, const std::string& program, const std::string& arguments,
                 const std::string& out = "out.txt") {
  const std::string command = "cd '" + dir.path().string() + "' && HOME='" + dir.path().string() +
                              "/home' '" + Dist() + "/" + program + "' " + arguments + " >" + out +
                              " 2>err.txt </dev/null";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, out == "out.txt" ? dir.read("out.txt") : "",
          dir.read("err.txt")};
}

TEST(Arguments, HelpAndVersionOnStandardOutput) {
  ASSERT_NE(std::getenv("ZEBRI_BINARY_DIR"), nullptr);
  TempDir dir;
  for (const char* program : {"ZEBRI93", "installer"}) {
    SCOPED_TRACE(program);
    const ProgramRun version = RunIn(dir, program, "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string(program) + " " ZEBRI_VERSION "\n");
    EXPECT_EQ(version.err, "");
    const ProgramRun help = RunIn(dir, program, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(std::string("usage: ") + program + " [--help | --version]\n", 0), 0u)
        << help.out;
    EXPECT_NE(help.out.find("--version  print the version and exit\n"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
  }
  // The installer answered without copying anything.
  EXPECT_FALSE(fs::exists(dir.path() / "home"));
}

TEST(Arguments, WrongArgumentsAreRefusedWithTheProgramName) {
  ASSERT_NE(std::getenv("ZEBRI_BINARY_DIR"), nullptr);
  TempDir dir;
  struct Case {
    const char* program;
    const char* arguments;
    const char* message;  // the whole message
  };
  const Case cases[] = {
      {"ZEBRI93", "Stamm.dat",
       "ZEBRI93: unknown argument 'Stamm.dat' (usage: ZEBRI93 [--help | --version])\n"},
      {"ZEBRI93", "-v", "ZEBRI93: unknown argument '-v' (usage: ZEBRI93 [--help | --version])\n"},
      {"ZEBRI93", "--version x", "ZEBRI93: too many arguments (usage: ZEBRI93 [--help | --version])\n"},
      {"ZEBRI93", "\"$(printf 'a\\033[2Jb')\"",
       "ZEBRI93: unknown argument 'a\\x1B[2Jb' (usage: ZEBRI93 [--help | --version])\n"},
      {"installer", "--HELP",
       "installer: unknown argument '--HELP' (usage: installer [--help | --version])\n"},
      {"installer", "--help x", "installer: too many arguments (usage: installer [--help | --version])\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.arguments);
    const ProgramRun r = RunIn(dir, c.program, c.arguments);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.message);
  }
  EXPECT_FALSE(fs::exists(dir.path() / "home"));
  // lohn93's option errors: the option library's message, after the program's name.
  for (const char* arguments :
       {"--bogus", "--jobs", "--jobs 0 x.csv", "--format xml x.csv", "--encoding ebcdic x.csv"}) {
    SCOPED_TRACE(arguments);
    const ProgramRun r = RunIn(dir, "lohn93", arguments);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("lohn93: ", 0), 0u) << r.err;
    // One line, so that no part of the message stands without the name.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
  const ProgramRun bogus = RunIn(dir, "lohn93", "\"$(printf -- '--a\033[2Jb')\"");
  EXPECT_EQ(bogus.err,
            "lohn93: The following argument was not expected: --a\\x1b[2Jb (lohn93 --help tells more)\n");
}

// --help and --version whose output cannot be written (a full disk) end with a message and a
// status that is not 0.
TEST(Arguments, UnwrittenHelpOrVersionIsAnError) {
  ASSERT_NE(std::getenv("ZEBRI_BINARY_DIR"), nullptr);
  TempDir dir;
  for (const char* program : {"ZEBRI93", "installer", "lohn93"}) {
    for (const char* option : {"--help", "--version"}) {
      SCOPED_TRACE(std::string(program) + " " + option);
      const ProgramRun r = RunIn(dir, program, option, "/dev/full");
      EXPECT_NE(r.status, 0);
      EXPECT_EQ(r.err, std::string(program) + ": standard output: No space left on device\n");
    }
  }
}

// Without a Stamm.dat lohn93 says where it looked, how to name the master data and where the
// shipped sample lies.
TEST(Arguments, Lohn93WithoutStammDat) {
  ASSERT_NE(std::getenv("ZEBRI_BINARY_DIR"), nullptr);
  TempDir dir;
  dir.write("good.csv", "taxClass,grossWage\n1,3000\n");
  const ProgramRun r = RunIn(dir, "lohn93", "good.csv");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  const std::string folder = fs::canonical(dir.path()).string();
  EXPECT_EQ(r.err,
            "lohn93: Stamm.dat: file not found in " + folder +
                " (any case of the name)\n"
                "lohn93: name the master data with --stamm FILE or --master-json FILE; a sample lies in " +
                fs::canonical(Dist()).string() + "/Stamm.dat\n");
  const ProgramRun named = RunIn(dir, "lohn93", "--stamm nowhere/x.dat good.csv");
  EXPECT_EQ(named.status, 2);
  EXPECT_EQ(named.err.substr(0, named.err.find('\n') + 1),
            "lohn93: nowhere/x.dat: file not found in " + folder + "/nowhere (any case of the name)\n");
  EXPECT_EQ(RunIn(dir, "lohn93", "--stamm '" + Dist() + "/Stamm.dat' good.csv").status, 0);
}

}  // namespace
