// The file layer: name lookup, reads and atomic writes with their error codes.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "platform/run_error.h"
#include "support/file_test.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace zebri {
namespace {

using testing::FileBytes;
using testing::PutFile;

using testing::CodeOf;
using Files = testing::FileTest;

TEST_F(Files, ResolveNameIgnoresCaseOnlyWhenTheExactNameIsMissing) {
  EXPECT_EQ(ResolveName("Stamm.dat"), "Stamm.dat");
  PutFile("STAMM.DAT", "x");
  EXPECT_EQ(ResolveName("Stamm.dat"), "STAMM.DAT");
  PutFile("stamm.DAT", "x");
  EXPECT_EQ(ResolveName("Stamm.dat"), "STAMM.DAT");  // the first in byte order
  PutFile("Stamm.dat", "x");
  EXPECT_EQ(ResolveName("Stamm.dat"), "Stamm.dat");
  EXPECT_EQ(ResolveName("Stamm.da"), "Stamm.da");
  std::filesystem::create_directory("sub");
  PutFile("sub/DIREKT.DAT", "x");
  EXPECT_EQ(ResolveName("sub/Direkt.dat"), "sub/DIREKT.DAT");
  EXPECT_EQ(ResolveName("none/Direkt.dat"), "none/Direkt.dat");
}

TEST_F(Files, ReadGivesEveryByteOrTheMappedCode) {
  const std::string bytes("a\0b\x1a\r\n\xff", 7);
  PutFile("f", bytes);
  EXPECT_EQ(ReadWholeFile("f"), bytes);
  EXPECT_EQ(CodeOf([] { ReadWholeFile("missing"); }), errc::FileNotFound);
  InjectFileFault(FileOp::Read, ENXIO, 1);
  EXPECT_EQ(CodeOf([] { ReadWholeFile("f"); }), errc::DriveNotReady);
  InjectFileFault(FileOp::Read, EIO, 1);
  EXPECT_EQ(CodeOf([] { ReadWholeFile("f"); }), errc::DiskMediaError);
  EXPECT_EQ(ReadWholeFile("f"), bytes);
}

TEST_F(Files, WriteCreatesAndReplaces) {
  WriteFileAtomically("f", "first");
  EXPECT_EQ(FileBytes("f"), "first");
  WriteFileAtomically("f", "2nd");
  EXPECT_EQ(FileBytes("f"), "2nd");
  WriteFileAtomically("f", "");
  EXPECT_EQ(FileBytes("f"), "");
  EXPECT_EQ(dir.names(), std::set<std::string>{"f"});
}

TEST_F(Files, FailedWriteKeepsTheOldFileAndARetryWritesOnce) {
  struct Case {
    int err;
    int code;
  };
  const Case cases[] = {{EROFS, errc::WriteProtected},
                        {EACCES, errc::WriteProtected},
                        {ENOSPC, errc::DiskFull},
                        {ENXIO, errc::DriveNotReady},
                        {EIO, errc::DiskMediaError}};
  const std::string contents(100000, 'n');
  for (const Case& c : cases) {
    PutFile("f", "old contents");
    InjectFileFault(FileOp::Write, c.err, 2);
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_EQ(CodeOf([&] { WriteFileAtomically("f", contents); }), c.code) << c.err;
      EXPECT_EQ(FileBytes("f"), "old contents");
      EXPECT_EQ(dir.names(), std::set<std::string>{"f"});  // no temporary file left
    }
    WriteFileAtomically("f", contents);
    EXPECT_EQ(FileBytes("f"), contents);
  }
}

TEST_F(Files, WriteIntoAMissingDirectoryFails) {
  EXPECT_NE(CodeOf([] { WriteFileAtomically("none/f", "x"); }), 0);
}

namespace fs = std::filesystem;

ino_t InodeOf(const std::string& name) {
  struct stat st {};
  ::stat(name.c_str(), &st);
  return st.st_ino;
}

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// Master data shared from another folder: the file the link names is written, the link stays.
TEST_F(Files, WriteThroughALinkWritesTheFileItNames) {
  fs::create_directory("shared");
  PutFile("shared/Stamm.dat", "old");
  const std::pair<const char*, std::string> links[] = {
      {"relative", "shared/Stamm.dat"},
      {"absolute", (dir.path() / "shared/Stamm.dat").string()},
      {"chain", "relative"},              // a link to a link
      {"dangling", "shared/Direkt.dat"},  // the file it names is created
  };
  for (const auto& [name, target] : links) {
    SCOPED_TRACE(name);
    ASSERT_EQ(symlink(target.c_str(), name), 0);
    WriteFileAtomically(name, std::string("new through ") + name);
    EXPECT_TRUE(fs::is_symlink(name));
    EXPECT_EQ(FileBytes(name), std::string("new through ") + name);
  }
  EXPECT_EQ(FileBytes("shared/Stamm.dat"), "new through chain");
  EXPECT_EQ(NamesIn("shared"), (std::set<std::string>{"Direkt.dat", "Stamm.dat"}));  // no temporary file

  // Into a folder that is not there (its disk not mounted): not ready, until it is there.
  ASSERT_EQ(symlink("elsewhere/Stamm.dat", "unmounted"), 0);
  EXPECT_EQ(CodeOf([] { WriteFileAtomically("unmounted", "x"); }), errc::DriveNotReady);
  fs::create_directory("elsewhere");
  WriteFileAtomically("unmounted", "x");
  EXPECT_EQ(FileBytes("elsewhere/Stamm.dat"), "x");
}

// As an ordinary user: a writable file in a folder that may not be written is written in place;
// a read-only file is refused (70) wherever it is; a link leads to the file's own folder.
TEST_F(Files, WriteWhereOnlyTheFileMayBeWritten) {
  struct Case {
    bool folderWritable, fileWritable, throughLink;
    int code;
  };
  // clang-format off
  const Case cases[] = {
      {true,  true,  false, 0},
      {false, true,  false, 0},
      {false, true,  true,  0},
      {true,  false, false, errc::WriteProtected},
      {false, false, false, errc::WriteProtected},
      {false, false, true,  errc::WriteProtected},
  };
  // clang-format on
  fs::permissions(dir.path(), fs::perms(0777));
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "folder " << c.folderWritable << ", file " << c.fileWritable
                                      << ", link " << c.throughLink);
    fs::create_directory("d");
    PutFile("d/f", "old contents, longer than the new");
    // The user's own file (another owner's is never replaced).
    if (geteuid() == 0) {
      ASSERT_EQ(chown("d/f", testing::Unprivileged::kNobody, testing::Unprivileged::kNobody), 0);
    }
    if (c.throughLink) { ASSERT_EQ(symlink("d/f", "link"), 0); }
    fs::permissions("d/f", fs::perms(c.fileWritable ? 0666 : 0444));
    fs::permissions("d", fs::perms(c.folderWritable ? 0777 : 0555));
    const ino_t before = InodeOf("d/f");
    const std::string name = c.throughLink ? "link" : "d/f";
    {
      testing::Unprivileged user;
      EXPECT_EQ(CodeOf([&] { WriteFileAtomically(name, "new"); }), c.code);
      if (c.code == 0 && !c.folderWritable) {
        // A failure part-way is still reported, and the retry writes the bytes once.
        InjectFileFault(FileOp::Write, ENOSPC, 1);
        EXPECT_EQ(CodeOf([&] { WriteFileAtomically(name, "newer"); }), errc::DiskFull);
        WriteFileAtomically(name, "new");
      }
    }
    EXPECT_EQ(FileBytes("d/f"), c.code ? "old contents, longer than the new" : "new");
    if (c.code == 0) { EXPECT_EQ(InodeOf("d/f") == before, !c.folderWritable) << "in place, else replaced"; }
    EXPECT_EQ(NamesIn("d"), std::set<std::string>{"f"});
    fs::permissions("d", fs::perms(0777));
    fs::remove_all("d");
    fs::remove("link");
  }
}

// A FIFO or a device is written into, never replaced by a plain file, and never waited on.
TEST_F(Files, FifosAndDevicesAreWrittenNotReplaced) {
  ASSERT_EQ(symlink("/dev/null", "null"), 0);
  WriteFileAtomically("null", "gone");
  EXPECT_TRUE(fs::is_symlink("null"));

  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  EXPECT_EQ(CodeOf([] { WriteFileAtomically("fifo", "x"); }), errc::DriveNotReady);  // no reader
  const int reader = ::open("fifo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  WriteFileAtomically("fifo", "eight values");
  char buf[32] = {};
  EXPECT_EQ(::read(reader, buf, sizeof buf), 12);
  EXPECT_EQ(std::string(buf), "eight values");
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo("fifo"));
  EXPECT_EQ(dir.names(), (std::set<std::string>{"fifo", "null"}));
}

}  // namespace
}  // namespace zebri
