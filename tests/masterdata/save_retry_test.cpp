// Saving Stamm.dat under the central error handling: a disk fault shows its message, waits for a
// key and tries the whole save again until it succeeds; the file then holds the data once.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "masterdata/master_data.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"
#include "ui/error_handler.h"
#include "ui/headless_device.h"

namespace zebri {
namespace {

struct SaveFixture {
  SaveFixture() {
    dir.write("Stamm.dat", testing::kExampleStammDat);
    LoadMasterData(master);
    master.funds[0].rate = 13.255;
    ui.colours = kColourScheme;
  }
  // Saves like the save question does; returns the messages shown, one per key.
  void save() {
    Guarded(ui, ErrorPlace::Other, step::SaveMasterData, [&] { SaveMasterData(master); });
  }

  testing::TempDir dir;
  HeadlessDevice dev;
  Console con{dev};
  Ui ui{con};
  MasterData master;
};

TEST(SaveMasterDataRetry, DiskFaultsRepeatTheirMessageUntilTheSaveSucceeds) {
  struct Case {
    int err;
    const char* message;
  };
  for (Case c :
       {Case{EROFS, " Diskette ist schreibgeschützt"}, Case{ENOSPC, " Diskette bzw. Festplatte voll"},
        Case{ENXIO, " Laufwerk nicht bereit !  "}, Case{EIO, " Diskettenfehler !        "}}) {
    SCOPED_TRACE(c.message);
    SaveFixture f;
    InjectFileFault(FileOp::Write, c.err, 3);
    f.dev.type("abc");  // one key after each of the three messages
    f.save();
    EXPECT_EQ(f.dev.beeps, 3);
    EXPECT_TRUE(f.dev.keys.empty());
    EXPECT_EQ(Utf8FromCp437(f.con.textAt(21, 3, static_cast<int>(Cp437(c.message).size()))), c.message);
    EXPECT_EQ(f.con.attrAt(21, 3), 0x1A);  // status colours
    EXPECT_EQ(f.con.attribute(), 0x1F);    // back to the normal colours
    const std::string written = f.dir.read("Stamm.dat");
    EXPECT_EQ(written, FormatMasterData(f.master));
    EXPECT_EQ(written.find("13.255"), written.rfind("13.255"));
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(f.dir.path())) ++files;
    EXPECT_EQ(files, 1);  // no temporary file left behind
  }
}

// As an ordinary user, in a folder that may not be written: a read-only Stamm.dat shows the
// message after every key until it may be written; then it is saved in place. A writable one is
// saved at once, without a message.
TEST(SaveMasterDataRetry, ReadOnlyFolderSavesOnceTheFileMayBeWritten) {
  namespace fs = std::filesystem;
  for (bool fileWritable : {false, true}) {
    SCOPED_TRACE(fileWritable ? "writable file" : "read-only file");
    SaveFixture f;
    // The user's own file, so that the user may make it writable.
    if (geteuid() == 0) {
      const uid_t nobody = testing::Unprivileged::kNobody;
      ASSERT_EQ(::chown("Stamm.dat", nobody, nobody), 0);
    }
    fs::permissions("Stamm.dat", fs::perms(fileWritable ? 0666 : 0444));
    fs::permissions(f.dir.path(), fs::perms(0555));
    f.dev.type("x");
    f.dev.type("y");
    int attempts = 0;
    {
      testing::Unprivileged user;
      Guarded(f.ui, ErrorPlace::Other, step::SaveMasterData, [&] {
        // The second key comes with the file made writable before the next attempt.
        if (++attempts == 3) ::chmod("Stamm.dat", 0666);
        SaveMasterData(f.master);
      });
    }
    EXPECT_EQ(attempts, fileWritable ? 1 : 3);
    EXPECT_EQ(f.dev.beeps, fileWritable ? 0 : 2);
    if (!fileWritable) {
      EXPECT_EQ(Utf8FromCp437(f.con.textAt(21, 3, 30)), " Diskette ist schreibgeschützt");
    }
    EXPECT_EQ(f.dir.read("Stamm.dat"), FormatMasterData(f.master));
    EXPECT_EQ(f.dir.names(), std::set<std::string>{"Stamm.dat"});
  }
}

}  // namespace
}  // namespace zebri
