// Reading Stamm.dat for lohn93 and saying in English why it failed.
#include "batch/stamm_file.h"

#include <fmt/format.h>

#include "platform/files.h"
#include "platform/run_error.h"

namespace zebri::batch {

// Loads the master data by way of the file name lookup, and puts the codes of failed reads into
// short English reasons.
MasterData LoadStammFile(const std::string& fileName) { return ReadMasterDataFile(ResolveName(fileName)); }

std::string DescribeRunError(int code) {
  switch (code) {
    case errc::FileNotFound: return "file not found";
    case errc::PastEndOfFile: return "fewer than the 17 items of the master data";
    case errc::WriteProtected: return "no permission to read it";
    case errc::DriveNotReady: return "device not there";
    case errc::DiskMediaError: return "input/output error";
    // A code without a text of its own keeps its number in the message.
    default: return fmt::format("read error (code {})", code);
  }
}

}  // namespace zebri::batch
