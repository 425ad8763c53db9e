// The file layer: name lookup, reads and atomic writes with their error codes.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "platform/run_error.h"
#include "support/file_test.h"
#include "support/temp_dir.h"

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
  EXPECT_EQ(dir.Names(), std::set<std::string>{"f"});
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
      EXPECT_EQ(dir.Names(), std::set<std::string>{"f"});  // no temporary file left
    }
    WriteFileAtomically("f", contents);
    EXPECT_EQ(FileBytes("f"), contents);
  }
}

TEST_F(Files, WriteIntoAMissingDirectoryFails) {
  EXPECT_NE(CodeOf([] { WriteFileAtomically("none/f", "x"); }), 0);
}

}  // namespace
}  // namespace zebri
