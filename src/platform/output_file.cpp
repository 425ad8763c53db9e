// The temporary file of a stream that is written, renamed over its target when complete.
#include "platform/output_file.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/end_signals.h"

namespace zebri {
namespace {

[[noreturn]] void Fail(int err) { throw std::system_error(err, std::generic_category()); }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a name stands for: symbolic links are followed to the file they name, which need
// not exist yet.
std::string FollowLinks(std::string name) {
  for (int links = 0; links < 40; ++links) {
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(name, error);
    if (error) Fail(error.value());
    name = target.is_absolute() || name.find('/') == std::string::npos
               ? target.string()
               : FolderOf(name) + "/" + target.string();
  }
  Fail(ELOOP);
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The temporary files of this run are named after the process and their number in one folder,
// so that a signal handler can remove them without allocating: ".PROGRAM-<pid>-<n>".
char gPrefix[4096];
volatile std::sig_atomic_t gCreated = 0;
int gPending = 0;  // temporary files not yet renamed or removed

void AppendNumber(char* out, std::size_t& at, unsigned long n) {
  char digits[24];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (count > 0) out[at++] = digits[--count];
}

// Removes every temporary file still there (async-signal-safe).
void RemoveTemporaries() {
  char name[sizeof gPrefix + 24];
  for (long n = 0; n < gCreated; ++n) {
    std::size_t at = 0;
    for (const char* p = gPrefix; *p; ++p) name[at++] = *p;
    AppendNumber(name, at, static_cast<unsigned long>(n));
    name[at] = '\0';
    ::unlink(name);
  }
}

// A new temporary file in the folder (errno tells why not). The first one sets up the removal
// on the signals that end the program; while none is pending, the next may start a new folder.
int CreateTemporary(const std::string& folder, std::string& name) {
  const std::string prefix =
      folder + "/." + program_invocation_short_name + "-" + std::to_string(::getpid()) + "-";
  if (prefix != gPrefix) {
    if (gPending > 0) {
      errno = EXDEV;  // one folder at a time
      return -1;
    }
    if (prefix.size() >= sizeof gPrefix) {
      errno = ENAMETOOLONG;
      return -1;
    }
    sigset_t all, before;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &before);
    if (gPrefix[0] == '\0') AtEndSignal(RemoveTemporaries);
    prefix.copy(gPrefix, prefix.size());
    gPrefix[prefix.size()] = '\0';
    gCreated = 0;
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
  }
  for (int tries = 0; tries < 100; ++tries) {
    name = std::string(gPrefix) + std::to_string(static_cast<long>(gCreated));
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno == EEXIST) gCreated = gCreated + 1;  // EEXIST: left by an ended run
    if (fd >= 0) ++gPending;
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

OutputFile::OutputFile(const std::string& target, bool renamed) {
  // A link to a device or a FIFO (/dev/stdout) is opened as it is; others lead to the file to
  // replace, which need not exist yet.
  struct stat st;
  const bool special = ::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
  target_ = special ? target : FollowLinks(target);
  if (renamed) {
    fd_ = CreateTemporary(FolderOf(target), temporary_);
    if (fd_ < 0) Fail(errno);
    return;
  }
  struct stat old;
  const bool exists = ::stat(target_.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) Fail(errno);
  if (exists && S_ISDIR(old.st_mode)) Fail(EISDIR);
  if (exists && S_ISREG(old.st_mode) && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
    Fail(errno);
  inPlace_ = exists && (!S_ISREG(old.st_mode) || old.st_nlink > 1 || old.st_uid != ::geteuid());
  if (exists && S_ISREG(old.st_mode)) {
    keepMode_ = true;
    mode_ = old.st_mode & 07777;
  }
  if (!inPlace_) {
    fd_ = CreateTemporary(FolderOf(target_), temporary_);
    // The new file keeps the old one's group; where it cannot, the old file is written over.
    if (fd_ >= 0 && keepMode_ && ::fchown(fd_, old.st_uid, old.st_gid) != 0) {
      ::close(fd_);
      ::unlink(temporary_.c_str());
      --gPending;
      temporary_.clear();
      fd_ = -1;
      errno = EPERM;
    }
    if (fd_ >= 0) return;
    if (!exists || (errno != EACCES && errno != EPERM)) Fail(errno);
    inPlace_ = true;  // the folder takes no new file, the file itself may be written
  }
  std::FILE* anonymous = std::tmpfile();
  if (!anonymous) Fail(errno);
  fd_ = ::fcntl(::fileno(anonymous), F_DUPFD_CLOEXEC, 0);
  const int err = errno;
  std::fclose(anonymous);
  if (fd_ < 0) Fail(err);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temporary_.empty()) {
    ::unlink(temporary_.c_str());
    --gPending;
  }
}

void OutputFile::restart() {
  if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) Fail(errno);
}

void OutputFile::close() {
  if (fd_ < 0 || inPlace_) return;
  if (keepMode_) ::fchmod(fd_, mode_);
  const int fd = fd_;
  fd_ = -1;
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    Fail(err);
  }
  if (::close(fd) != 0) Fail(errno);
}

void OutputFile::commit(const std::string& as) {
  if (!inPlace_) {
    close();
    const std::string name = as.empty() ? target_ : as;
    if (::rename(temporary_.c_str(), name.c_str()) != 0) Fail(errno);
    committed_ = true;
    --gPending;
    SyncFolder(FolderOf(name));
    return;
  }
  // In place: the bytes of the anonymous file over the target.
  struct stat st;
  if (::fstat(fd_, &st) != 0) Fail(errno);
  const int out = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (out < 0) Fail(errno == ENXIO ? ENXIO : errno);
  auto fail = [&](int err) {
    ::close(out);
    Fail(err == EAGAIN ? ENXIO : err);  // a reader that takes nothing now is not ready
  };
  struct stat target;
  if (::fstat(out, &target) != 0) fail(errno);
  const bool regular = S_ISREG(target.st_mode);
  if (!regular) ::fcntl(out, F_SETFL, ::fcntl(out, F_GETFL) & ~O_NONBLOCK);
  if (regular && st.st_size > 0) {
    const int err = ::posix_fallocate(out, 0, st.st_size);
    if (err != 0 && err != EOPNOTSUPP && err != EINVAL) fail(err);
  }
  std::vector<char> buffer(1 << 16);
  for (off_t at = 0; at < st.st_size;) {
    const ssize_t n = ::pread(fd_, buffer.data(), buffer.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(n < 0 ? errno : EIO);
    if (!WriteAll(out, buffer.data(), static_cast<std::size_t>(n))) fail(errno);
    at += n;
  }
  if (regular && (::ftruncate(out, st.st_size) != 0 || ::fsync(out) != 0)) fail(errno);
  if (::close(out) != 0) Fail(errno);
  committed_ = true;
}

void CommitAll(const std::vector<OutputFile*>& files, const std::vector<std::string>& names,
               std::size_t& failed) {
  EndSignalsHeld held;
  // How each file took its name: an existing file traded places with it and waits under the
  // temporary name until all are renamed; where the file system trades no places, the old file
  // is gone for good.
  enum class Took { Fresh, Traded, Replaced };
  std::vector<Took> took;
  auto takeBack = [&](int err) {
    for (std::size_t i = took.size(); i-- > 0;) {
      const char* temporary = files[i]->temporary_.c_str();
      const char* name = names[i].c_str();
      if (took[i] == Took::Traded) {
        ::renameat2(AT_FDCWD, temporary, AT_FDCWD, name, RENAME_EXCHANGE);
      } else if (took[i] == Took::Fresh && ::rename(name, temporary) != 0) {
        ::unlink(name);
      }
    }
    Fail(err);
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    failed = i;
    OutputFile& file = *files[i];
    try {
      file.close();
    } catch (const std::system_error& e) { takeBack(e.code().value()); }
    const char* temporary = file.temporary_.c_str();
    const char* name = names[i].c_str();
    struct stat old;
    const bool exists = ::lstat(name, &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) takeBack(EISDIR);
    // An existing file that may not be written is not replaced (a link without its file may).
    if (exists && ::faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0 && errno != ENOENT) takeBack(errno);
    if (exists && ::renameat2(AT_FDCWD, temporary, AT_FDCWD, name, RENAME_EXCHANGE) == 0) {
      took.push_back(Took::Traded);
    } else if (::rename(temporary, name) == 0) {
      took.push_back(exists ? Took::Replaced : Took::Fresh);
    } else {
      takeBack(errno);
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (took[i] == Took::Traded) ::unlink(files[i]->temporary_.c_str());  // the old file
    files[i]->committed_ = true;
    --gPending;
  }
  if (!names.empty()) SyncFolder(FolderOf(names.front()));
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace zebri
