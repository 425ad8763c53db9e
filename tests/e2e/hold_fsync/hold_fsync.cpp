// Preloaded into the calculator by the end-to-end tests, to hold the program at a chosen moment
// so that a test can send a signal then:
// - fsync holds, as a slow disk would, once it has created the file named by
//   ZEBRI_TEST_HOLD_FSYNC (a save under way);
// - the print run's n-th look at the keyboard (a poll of one descriptor that does not wait; n
//   from ZEBRI_TEST_HOLD_LOOK_AT, default 5) holds once it has created the file named by
//   ZEBRI_TEST_HOLD_LOOK (a table print run under way, lines collected for LPT1.PRN); with
//   ZEBRI_TEST_RELEASE_LOOK it goes on once that file exists, and then waits for a key (so a
//   key typed meanwhile is seen by that very look).
#include <fcntl.h>
#include <poll.h>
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
