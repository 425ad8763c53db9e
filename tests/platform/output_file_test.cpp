// A file under way that takes its target's place only when committed, in place where renaming
// would lose something.
#include "platform/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support/temp_dir.h"

namespace zebri {
namespace {

using zebri::testing::TempDir;

// A short write counts as a failure. ASSERT_EQ returns from this helper only, so the calling test
// runs on.
void Write(const OutputFile& file, const std::string& bytes) {
  ASSERT_EQ(::write(file.fd(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

TEST(OutputFile, TakesTheTargetsPlaceOnlyWhenCommitted) {
  // Names such as out.pdf are relative, so the test relies on TempDir being the working directory:
  // OutputFile and dir.read() then mean the same file.
  TempDir dir;
  dir.write("out.pdf", "old");
  ::chmod((dir.path() / "out.pdf").c_str(), 0640);
  {
    OutputFile file("out.pdf");
    Write(file, "new");
    EXPECT_EQ(dir.read("out.pdf"), "old");
  }  // not committed: nothing changed, nothing left
  EXPECT_EQ(dir.read("out.pdf"), "old");
  // A temporary file left behind by the uncommitted OutputFile would make this 2.
  EXPECT_EQ(dir.names().size(), 1u);
  {
    OutputFile file("out.pdf");
    Write(file, "first try");
    // restart() has to discard the nine bytes already written, or remains of "first try" would end
    // up beside "new".
    file.restart();
    Write(file, "new");
    file.commit();
  }
  EXPECT_EQ(dir.read("out.pdf"), "new");
  EXPECT_EQ(dir.names().size(), 1u);
  // The replaced file had mode 0640, so the commit has to carry the permissions over.
  EXPECT_EQ(std::filesystem::status(dir.path() / "out.pdf").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
}

// The new file keeps the old one's group (a group only root may give here).
TEST(OutputFile, KeepsTheGroup) {
  TempDir dir;
  dir.write("out.pdf", "old");
  constexpr gid_t kOtherGroup = 65534;
  // An owner of -1 leaves the owner unchanged, so only the group is at stake.
  if (::chown("out.pdf", static_cast<uid_t>(-1), kOtherGroup) != 0) GTEST_SKIP() << "no other group to give";
  {
    OutputFile file("out.pdf");
    Write(file, "new");
    file.commit();
  }
  struct stat st;
  ASSERT_EQ(::stat("out.pdf", &st), 0);
  EXPECT_EQ(st.st_gid, kOtherGroup);
  EXPECT_EQ(dir.read("out.pdf"), "new");
  EXPECT_EQ(dir.names().size(), 1u);
}

TEST(OutputFile, LinksKeepTheirPlace) {
  TempDir dir;
  dir.write("target.pdf", "old");
  std::filesystem::create_symlink("target.pdf", dir.path() / "link.pdf");
  {
    OutputFile file("link.pdf");
    Write(file, "through the link");
    file.commit();
  }
  // Renaming over link.pdf would turn the link into a regular file and leave target.pdf with
  // "old".
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.pdf"));
  EXPECT_EQ(dir.read("target.pdf"), "through the link");
  // A hard link elsewhere sees the new bytes too: the file is written in place.
  std::filesystem::create_hard_link(dir.path() / "target.pdf", dir.path() / "other.pdf");
  {
    OutputFile file("target.pdf");
    Write(file, "in place");
    file.commit();
  }
  // other.pdf shares the inode of target.pdf; a rename would give target.pdf a new inode and leave
  // "through the link" here.
  EXPECT_EQ(dir.read("other.pdf"), "in place");
  EXPECT_EQ(dir.names().size(), 3u);
}

TEST(OutputFile, RenamedUnderAnotherName) {
  TempDir dir;
  OutputFile file("teil.pdf", true);
  Write(file, "part");
  file.close();
  EXPECT_EQ(dir.names().size(), 1u);  // the temporary file
  file.commit("teil-01.pdf");
  EXPECT_EQ(dir.read("teil-01.pdf"), "part");
  EXPECT_EQ(dir.names().size(), 1u);
}

// Both targets must be refused by the constructor, before a byte is written; ADD_FAILURE() runs
// when it returns normally.
TEST(OutputFile, RefusedTargets) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "folder");
  try {
    OutputFile file("folder");
    ADD_FAILURE() << "a folder was taken";
  } catch (const std::system_error& e) { EXPECT_EQ(e.code().value(), EISDIR); }
  try {
    OutputFile file("missing/out.pdf");
    ADD_FAILURE() << "a missing folder was taken";
  } catch (const std::system_error& e) { EXPECT_EQ(e.code().value(), ENOENT); }
}

}  // namespace
}  // namespace zebri
