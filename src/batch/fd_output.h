// The results' way to standard output or to a file: a buffered stream over write(2) that keeps
// the reason of a failure.
#pragma once

#include <streambuf>
#include <vector>

namespace zebri::batch {

// Writes through a buffer to a file descriptor; large writes go straight through. After a failed
// write every further one fails, and errno holds the system's reason again at each.
class FdOutput : public std::streambuf {
 public:
  explicit FdOutput(int fd);
  int error() const { return error_; }  // errno of the failed write, 0 while none failed

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool drain();
  bool writeAll(const char* p, std::size_t n);

  int fd_;
  int error_ = 0;
  std::vector<char> buffer_;
};

}  // namespace zebri::batch
