// Preloaded into the calculator by the end-to-end tests, to hold the program at a chosen moment
// so that a test can send a signal then:
// - fsync holds, as a slow disk would, once it has created the file named by
//   ZEBRI_TEST_HOLD_FSYNC (a save under way);
// - the print run's n-th look at the keyboard (a poll of one descriptor that does not wait; n
//   from ZEBRI_TEST_HOLD_LOOK_AT, default 5) holds once it has created the file named by
//   ZEBRI_TEST_HOLD_LOOK (a table print run under way, lines collected for LPT1.PRN); with
//   ZEBRI_TEST_RELEASE_LOOK it goes on once that file exists, and then waits for a key (so a
//   key typed meanwhile is seen by that very look);
// - a write of a whole printer block (64 KiB or more to a regular file) holds once done, once it
//   has created the file named by ZEBRI_TEST_HOLD_WRITE, until the file named by
//   ZEBRI_TEST_RELEASE_WRITE exists (a block just written, not yet taken off the collection).
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>

namespace {

void Mark(const char* mark) {
  const int m = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (m >= 0) close(m);
}

[[noreturn]] void HoldAfterMarking(const char* mark) {
  Mark(mark);
  for (;;) pause();
}

}  // namespace

extern "C" int fsync(int fd) {
  if (const char* mark = std::getenv("ZEBRI_TEST_HOLD_FSYNC")) HoldAfterMarking(mark);
  return static_cast<int>(syscall(SYS_fsync, fd));
}

extern "C" int poll(pollfd* fds, nfds_t n, int timeout) {
  static int looks = 0;
  if (const char* mark = std::getenv("ZEBRI_TEST_HOLD_LOOK"); mark && n == 1 && timeout == 0) {
    const char* at = std::getenv("ZEBRI_TEST_HOLD_LOOK_AT");
    if (++looks == (at ? std::atoi(at) : 5)) {
      const char* release = std::getenv("ZEBRI_TEST_RELEASE_LOOK");
      if (!release) HoldAfterMarking(mark);
      Mark(mark);
      while (access(release, F_OK) != 0) usleep(10'000);
      return static_cast<int>(syscall(SYS_poll, fds, n, -1));
    }
  }
  return static_cast<int>(syscall(SYS_poll, fds, n, timeout));
}

extern "C" ssize_t write(int fd, const void* data, size_t size) {
  const ssize_t n = syscall(SYS_write, fd, data, size);
  static bool held = false;
  const char* mark = std::getenv("ZEBRI_TEST_HOLD_WRITE");
  const char* release = std::getenv("ZEBRI_TEST_RELEASE_WRITE");
  struct stat st;
  if (mark && release && !held && n >= 65536 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    held = true;
    Mark(mark);
    while (access(release, F_OK) != 0) usleep(10'000);
  }
  return n;
}
