// File layer on POSIX calls; every failure becomes a RunError with the handler's code.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <vector>

#include "platform/end_signals.h"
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

// The temporary file of the write under way, for removal by a signal handler on the way out.
char gPendingTemporary[4096];
volatile sig_atomic_t gTemporaryPending = 0;

void ForgetTemporary(const std::string& tempName) {
  gTemporaryPending = 0;
  ::unlink(tempName.c_str());
}

// Opens a new temporary file beside the target; -1 with errno set when none can be created.
int CreateTemporary(const SplitName& target, std::string& tempName) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempName = target.prefix + "." + target.base + "." + std::to_string(::getpid()) + "." +
               std::to_string(++counter) + ".tmp";
    if (tempName.size() >= sizeof gPendingTemporary) {
      errno = ENAMETOOLONG;
      return -1;
    }
    // Announced before it exists, so that no moment leaves it unknown to the handler.
    tempName.copy(gPendingTemporary, tempName.size());
    gPendingTemporary[tempName.size()] = '\0';
    gTemporaryPending = 1;
    const int fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    gTemporaryPending = 0;
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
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

void RemovePendingTemporaryFile() {
  if (!gTemporaryPending) return;
  gTemporaryPending = 0;
  ::unlink(gPendingTemporary);
}

namespace {

// The file a name stands for: symbolic links are followed to the file they name, which need
// not exist yet.
std::string FollowLinks(std::string name) {
  for (int links = 0; links < 40; ++links) {
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(name.c_str(), target.data(), target.size());
    if (n < 0) Fail(errno);
    if (n == 0 || static_cast<std::size_t>(n) == target.size()) Fail(ENAMETOOLONG);
    target.resize(static_cast<std::size_t>(n));
    name = target.front() == '/' ? target : Split(name).prefix + target;
  }
  Fail(ELOOP);
}

// The folder refuses a new entry, although the file itself may still be writable.
bool FolderRefuses(int err) { return err == EACCES || err == EPERM; }

// Writes the bytes; an injected fault strikes after half of them.
bool WriteContents(int fd, std::string_view bytes) {
  if (const int err = TakeFault(FileOp::Write)) {
    WriteAll(fd, bytes.substr(0, bytes.size() / 2));
    errno = err;
    return false;
  }
  return WriteAll(fd, bytes);
}

// A new file beside the target, renamed over it (`old`: the target's status, null when there is
// none), with the target's owner, group and mode. False, with nothing changed, when renaming would
// lose something: the folder refuses the new file but the target exists, or the new file cannot
// be given the target's owner and group (another user's file, a group the user is not in).
bool ReplaceByRename(const std::string& path, const struct stat* old, std::string_view bytes) {
  const SplitName target = Split(path);
  std::string tempName;
  const int fd = CreateTemporary(target, tempName);
  if (fd < 0) {
    if (old && FolderRefuses(errno)) return false;
    Fail(errno);
  }
  auto abandon = [&](int err, bool open) {
    if (open) ::close(fd);
    ForgetTemporary(tempName);
    Fail(err);
  };
  if (old) {
    if (::fchown(fd, old->st_uid, old->st_gid) != 0) {
      ::close(fd);
      ForgetTemporary(tempName);
      return false;
    }
    ::fchmod(fd, old->st_mode & 07777);  // after the owner: a change of owner clears set-id bits
  }
  if (!WriteContents(fd, bytes) || ::fsync(fd) != 0) abandon(errno, true);
  if (::close(fd) != 0) abandon(errno, false);
  if (::rename(tempName.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ForgetTemporary(tempName);
    if (old && FolderRefuses(err)) return false;  // a sticky folder, for one
    Fail(err);
  }
  gTemporaryPending = 0;
  SyncDirectory(target);
  return true;
}

// Writes over the file itself: a regular file that a new one could not stand in for (its folder
// may not be written, another owner or group, other hard links), or a FIFO or device, which is
// never replaced. A regular file is first given the room for the new bytes, so that a full disk
// stops the write before any old byte is lost.
void WriteInPlace(const std::string& path, bool regular, std::string_view bytes) {
  // Non-blocking, so that a FIFO without a reader is not waited for.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) Fail(errno);
  auto fail = [&](int err) {
    ::close(fd);
    Fail(err == EAGAIN ? ENXIO : err);  // a reader that takes nothing now is not ready
  };
  const auto size = static_cast<off_t>(bytes.size());
  if (regular && size > 0) {
    const int err = ::posix_fallocate(fd, 0, size);
    if (err != 0 && err != EOPNOTSUPP && err != EINVAL) fail(err);
  }
  {
    EndSignalsHeld held;
    if (!WriteContents(fd, bytes) || (regular && ::ftruncate(fd, size) != 0)) fail(errno);
  }
  if (::fsync(fd) != 0 && regular) fail(errno);
  if (::close(fd) != 0) Fail(errno);
}

}  // namespace

void WriteFileAtomically(const std::string& name, std::string_view bytes) {
  const std::string path = FollowLinks(name);
  struct stat old;
  if (::stat(path.c_str(), &old) != 0) {
    if (errno != ENOENT) Fail(errno);
    // A link into a folder that is not there (a disk not mounted): the drive is not ready.
    struct stat folder;
    const std::string prefix = Split(path).prefix;
    if (path != name && ::stat(prefix.empty() ? "." : prefix.c_str(), &folder) != 0) Fail(ENXIO);
    ReplaceByRename(path, nullptr, bytes);
    return;
  }
  if (!S_ISREG(old.st_mode)) return WriteInPlace(path, false, bytes);
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) Fail(errno);
  // A new file would leave the other hard links with the old contents.
  if (old.st_nlink > 1 || !ReplaceByRename(path, &old, bytes)) WriteInPlace(path, true, bytes);
}

}  // namespace zebri
