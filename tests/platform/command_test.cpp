/*
 * Runs real shell lines to check the status, error and PATH that RunCommandLine gives, and checks
 * PathWithDirectory on plain strings.
 */
#include "platform/command.h"

#include <gtest/gtest.h>

#include "platform/run_error.h"

namespace zebri {
namespace {

// The shell kills itself with signal 9, and a death by signal counts as 128 plus its number, here
// 137.
TEST(CommandTest, ReturnsTheExitStatus) {
  // clang-format off
  const std::pair<const char*, int> cases[] = {
      {"true", 0},
      {"exit 3", 3},
      {"kill -9 $$", 128 + 9},
      {"no-such-command-here 2>/dev/null", 127},
  };
  // clang-format on
  for (auto [line, status] : cases) EXPECT_EQ(RunCommandLine("/bin/sh", line), status) << line;
}

TEST(CommandTest, MissingInterpreterThrows) {
  try {
    RunCommandLine("/no/such/shell", "true");
    FAIL() << "no RunError";
  } catch (const RunError& e) { EXPECT_EQ(e.code, errc::FileNotFound); }
}

TEST(CommandTest, ProgramDirectoryComesFirstInPath) {
  const std::string dir = ExecutableDirectory();
  ASSERT_FALSE(dir.empty());
  // %%:* cuts PATH at its first colon, so only the first entry is compared.
  EXPECT_EQ(RunCommandLine("/bin/sh", "test \"${PATH%%:*}\" = '" + dir + "'"), 0);
  // A script beside the program is found by its bare name.
  EXPECT_EQ(RunCommandLine("/bin/sh", "command -v test_platform >/dev/null"), 0);
}

TEST(CommandTest, PathWithDirectory) {
  EXPECT_EQ(PathWithDirectory("/usr/bin:/bin", "/opt/z"), "/opt/z:/usr/bin:/bin");
  EXPECT_EQ(PathWithDirectory(nullptr, "/opt/z"), "/opt/z:/usr/local/bin:/usr/bin:/bin");
  EXPECT_EQ(PathWithDirectory("", "/opt/z"), "/opt/z:/usr/local/bin:/usr/bin:/bin");
  // No leading colon is added, since a shell would read the empty entry before it as the current
  // directory.
  EXPECT_EQ(PathWithDirectory("/bin", ""), "/bin");
}

}  // namespace
}  // namespace zebri
