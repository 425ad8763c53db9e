// The calculator's command line: --version, and nothing else.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/temp_dir.h"
#include "zebri_version.h"

namespace {

struct ProgramRun {
  int status;
  std::string out, err;
};

ProgramRun Calculator(const zebri::testing::TempDir& dir, const std::string& arguments) {
  const std::string command = "cd '" + dir.path().string() + "' && '" + std::getenv("ZEBRI_BINARY_DIR") +
                              "/dist/ZEBRI93' " + arguments + " >out.txt 2>err.txt </dev/null";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, dir.read("out.txt"), dir.read("err.txt")};
}

TEST(Arguments, VersionAndUsage) {
  ASSERT_NE(std::getenv("ZEBRI_BINARY_DIR"), nullptr);
  zebri::testing::TempDir dir;
  const ProgramRun version = Calculator(dir, "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "ZEBRI93 " ZEBRI_VERSION "\n");
  EXPECT_EQ(version.err, "");
  for (const char* wrong : {"--help", "Stamm.dat", "--version x", "-v"}) {
    const ProgramRun r = Calculator(dir, wrong);
    EXPECT_EQ(r.status, 2) << wrong;
    EXPECT_EQ(r.out, "") << wrong;
    EXPECT_EQ(r.err.rfind("usage: ZEBRI93 [--version]", 0), 0u) << wrong << ": " << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
  }
}

}  // namespace
