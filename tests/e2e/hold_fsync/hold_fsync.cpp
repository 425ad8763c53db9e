// Preloaded into the calculator by the end-to-end tests: fsync holds the program, as a slow disk
// would, once it has created the file named by ZEBRI_TEST_HOLD_FSYNC, so that a test can send a
// signal while a save is under way.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>

extern "C" int fsync(int fd) {
  if (const char* mark = std::getenv("ZEBRI_TEST_HOLD_FSYNC")) {
    const int m = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (m >= 0) close(m);
    for (;;) pause();
  }
  return static_cast<int>(syscall(SYS_fsync, fd));
}
