// A failed file, device or arithmetic step, identified by the error handler's code.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace zebri {

namespace errc {
inline constexpr int InvalidArgument = 5;
inline constexpr int DivisionByZero = 11;
inline constexpr int DeviceTimeout = 24;
inline constexpr int OutOfPaper = 27;
inline constexpr int FileNotFound = 53;
inline constexpr int DeviceError = 57;
inline constexpr int DiskFull = 61;
inline constexpr int PastEndOfFile = 62;
inline constexpr int WriteProtected = 70;
inline constexpr int DriveNotReady = 71;
inline constexpr int DiskMediaError = 72;
}  // namespace errc

struct RunError : std::runtime_error {
  int code;
  explicit RunError(int c) : std::runtime_error("run error " + std::to_string(c)), code(c) {}
};

// A file that cannot hold what it should (too short, not a regular file, absurdly large, values
// out of range): code 62, the error handler's "not in order", with what is wrong for messages.
struct NotInOrder : RunError {
  std::string detail;
  explicit NotInOrder(std::string what) : RunError(errc::PastEndOfFile), detail(std::move(what)) {}
};

// Maps an errno value of a file or device operation to the error handler's code.
int ErrorCodeFromErrno(int err);

}  // namespace zebri
