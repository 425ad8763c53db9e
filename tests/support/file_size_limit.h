// A file size limit for the tests of failing writes: the process's files may grow to a given
// size while it lives, and a write beyond fails (EFBIG) instead of raising SIGXFSZ.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace zebri::testing {

// Lets the file grow to `bytes` bytes for as long as it lives (writes beyond fail with EFBIG).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_;
    small.rlim_cur = bytes;
    ok_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() { lift(); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool ok() const { return ok_; }
  void lift() {
    if (!ok_) return;
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, handler_);
    ok_ = false;
  }

 private:
  rlimit old_{};
  sighandler_t handler_ = nullptr;
  bool ok_ = false;
};

}  // namespace zebri::testing
