#include "platform/run_error.h"

#include <cerrno>

namespace zebri {

// Failures outside the handler's list get codes of their own, which end the program.
int ErrorCodeFromErrno(int err) {
  switch (err) {
    case ENOENT: return errc::FileNotFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return errc::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return errc::WriteProtected;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ESTALE:
    case ENOTCONN: return errc::DriveNotReady;
    case EIO: return errc::DiskMediaError;
    case ENAMETOOLONG: return 64;  // bad file name
    case EMFILE:
    case ENFILE: return 67;   // too many files
    case ENOTDIR: return 76;  // path not found
    default: return 75;       // path or file access error
  }
}

}  // namespace zebri
