// A saved file keeps its owner, group, mode and other names: it is replaced only where the new
// file can be given all of them, and written in place otherwise.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/files.h"
#include "support/file_test.h"

namespace zebri {
namespace {

namespace fs = std::filesystem;
using testing::CodeOf;
using testing::FileBytes;
using testing::PutFile;
using Files = testing::FileTest;

struct stat StatOf(const std::string& name) {
  struct stat st {};
  ::stat(name.c_str(), &st);
  return st;
}

// The effective user and groups of another user for the scope (the tests run as root).
class ActingAs {
 public:
  ActingAs(uid_t uid, gid_t gid, std::vector<gid_t> groups) {
    EXPECT_EQ(setgroups(groups.size(), groups.data()), 0);
    EXPECT_EQ(setegid(gid), 0);
    EXPECT_EQ(seteuid(uid), 0);
  }
  ~ActingAs() {
    EXPECT_EQ(seteuid(0), 0);
    EXPECT_EQ(setegid(0), 0);
    const gid_t root = 0;
    setgroups(1, &root);
  }
  ActingAs(const ActingAs&) = delete;
  ActingAs& operator=(const ActingAs&) = delete;
};

TEST_F(Files, SaveKeepsOwnerGroupAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users";
  constexpr uid_t kOwner = 1234, kMember = 1235;
  constexpr gid_t kShared = 4321;
  struct Case {
    const char* what;
    uid_t fileOwner;
    uid_t writer;  // 0: root itself
    std::vector<gid_t> writerGroups;
    mode_t mode;
    bool inPlace;
  };
  const Case cases[] = {
      {"root saves a user's file", kOwner, 0, {0}, 0640, false},
      {"the owner, a member of the file's group", kOwner, kOwner, {kOwner, kShared}, 0660, false},
      {"a group member saves the owner's file", kOwner, kMember, {kMember, kShared}, 0664, true},
      {"the owner, not in the file's group", kMember, kMember, {kMember}, 0664, true},
  };
  fs::permissions(dir.path(), fs::perms::all);  // every user may create files in the folder
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutFile("Stamm.dat", "old contents, longer than the new");
    ASSERT_EQ(chown("Stamm.dat", c.fileOwner, kShared), 0);
    ASSERT_EQ(chmod("Stamm.dat", c.mode), 0);
    const struct stat before = StatOf("Stamm.dat");
    {
      ActingAs writer(c.writer, c.writerGroups.front(), c.writerGroups);
      EXPECT_EQ(CodeOf([] { WriteFileAtomically("Stamm.dat", "new"); }), 0);
    }
    const struct stat after = StatOf("Stamm.dat");
    EXPECT_EQ(FileBytes("Stamm.dat"), "new");
    EXPECT_EQ(after.st_uid, c.fileOwner);
    EXPECT_EQ(after.st_gid, kShared);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace) << "in place, else replaced";
    EXPECT_EQ(dir.names(), std::set<std::string>{"Stamm.dat"});
    fs::remove("Stamm.dat");
  }
}

// Replacing one name would leave the other with the old contents.
TEST_F(Files, SaveOfAHardLinkedFileWritesEveryName) {
  PutFile("Stamm.dat", "old contents, longer than the new");
  ASSERT_EQ(link("Stamm.dat", "backup.dat"), 0);
  const ino_t inode = StatOf("Stamm.dat").st_ino;
  WriteFileAtomically("Stamm.dat", "new");
  EXPECT_EQ(FileBytes("backup.dat"), "new");
  EXPECT_EQ(StatOf("Stamm.dat").st_ino, inode);

  // A failure part-way is still reported, and the retry writes the bytes once.
  InjectFileFault(FileOp::Write, ENOSPC, 1);
  EXPECT_EQ(CodeOf([] { WriteFileAtomically("Stamm.dat", "newer"); }), errc::DiskFull);
  WriteFileAtomically("Stamm.dat", "newest");
  EXPECT_EQ(FileBytes("backup.dat"), "newest");
  EXPECT_EQ(dir.names(), (std::set<std::string>{"Stamm.dat", "backup.dat"}));
}

}  // namespace
}  // namespace zebri
