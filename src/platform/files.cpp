// File layer on POSIX calls; every failure becomes a RunError with the handler's code.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/run_error.h"

namespace zebri {
namespace {

struct Fault {
  int err = 0;
  int times = 0;
};
Fault faults[2];  // indexed by FileOp

// Takes one pending fault of the kind: its errno value, or 0 when none is pending.
int TakeFault(FileOp op) {
  Fault& f = faults[static_cast<int>(op)];
  if (f.times <= 0) return 0;
  --f.times;
  return f.err;
}

[[noreturn]] void Fail(int err) { throw RunError(ErrorCodeFromErrno(err)); }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// "dir/" (or "" for the current directory) and the last component of a name.
struct SplitName {
  std::string prefix;
  std::string base;
};

SplitName Split(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return {"", name};
  return {name.substr(0, slash + 1), name.substr(slash + 1)};
}

// Writes all bytes, resuming after short writes and signals; false with errno set on failure.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Opens a new temporary file beside the target; throws when none can be created.
int CreateTemporary(const SplitName& target, std::string& tempName) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempName = target.prefix + "." + target.base + "." + std::to_string(::getpid()) + "." +
               std::to_string(++counter) + ".tmp";
    const int fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) Fail(errno);
  }
  Fail(EEXIST);
}

// Makes the rename itself durable; a failure here no longer endangers the contents.
void SyncDirectory(const SplitName& target) {
  const std::string dir = target.prefix.empty() ? "." : target.prefix;
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void InjectFileFault(FileOp op, int err, int times) { faults[static_cast<int>(op)] = {err, times}; }

std::string ResolveName(const std::string& name) {
  struct stat st;
  if (::lstat(name.c_str(), &st) == 0) return name;
  const SplitName split = Split(name);
  if (split.base.empty()) return name;
  DIR* dir = ::opendir(split.prefix.empty() ? "." : split.prefix.c_str());
  if (dir == nullptr) return name;
  std::vector<std::string> matches;
  while (const dirent* entry = ::readdir(dir)) {
    if (SameIgnoringCase(entry->d_name, split.base)) matches.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  if (matches.empty()) return name;
  return split.prefix + *std::min_element(matches.begin(), matches.end());
}

namespace {

// Reads the open file to its end, at most `limit` bytes (more: NotInOrder), and closes it.
std::string ReadOpenFile(int fd, std::size_t limit) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      Fail(err);
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<std::size_t>(n) > limit) {
      ::close(fd);
      throw NotInOrder("larger than " + std::to_string(limit) + " bytes");
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

}  // namespace

std::string ReadWholeFile(const std::string& name) {
  if (const int err = TakeFault(FileOp::Read)) Fail(err);
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(errno);
  return ReadOpenFile(fd, std::string().max_size());
}

std::string ReadRegularFile(const std::string& name, std::size_t limit) {
  if (const int err = TakeFault(FileOp::Read)) Fail(err);
  // Non-blocking, so that opening a FIFO does not wait for a writer.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) Fail(errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    Fail(err);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw NotInOrder("not a regular file");
  }
  if (static_cast<std::uintmax_t>(st.st_size) > limit) {
    ::close(fd);
    throw NotInOrder("larger than " + std::to_string(limit) + " bytes");
  }
  return ReadOpenFile(fd, limit);
}

void WriteFileAtomically(const std::string& name, std::string_view bytes) {
  const SplitName target = Split(name);
  struct stat old;
  const bool exists = ::stat(name.c_str(), &old) == 0;
  if (exists && ::access(name.c_str(), W_OK) != 0) Fail(errno);

  std::string tempName;
  const int fd = CreateTemporary(target, tempName);
  auto abandon = [&](int err, bool open) {
    if (open) ::close(fd);
    ::unlink(tempName.c_str());
    Fail(err);
  };
  if (exists && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);

  if (const int err = TakeFault(FileOp::Write)) {
    WriteAll(fd, bytes.substr(0, bytes.size() / 2));
    abandon(err, true);
  }
  if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) abandon(errno, true);
  if (::close(fd) != 0) abandon(errno, false);
  if (::rename(tempName.c_str(), name.c_str()) != 0) abandon(errno, false);
  SyncDirectory(target);
}

}  // namespace zebri
