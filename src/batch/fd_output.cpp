// Buffered output with write(2).
#include "batch/fd_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zebri::batch {

namespace {

// Collects output in a fixed buffer and passes it to write(2) when it is full, on a flush, or
// directly for large pieces. overflow, xsputn and sync empty the buffer through drain(), and
// writeAll() remembers the first error.
constexpr std::size_t kBufferSize = std::size_t{1} << 16;

}  // namespace

FdOutput::FdOutput(int fd) : fd_(fd), buffer_(kBufferSize) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

bool FdOutput::writeAll(const char* p, std::size_t n) {
  if (error_ != 0) {
    errno = error_;
    return false;
  }
  while (n > 0) {
    const ssize_t done = ::write(fd_, p, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      // A write of nothing sets no errno, so EIO stands in; retrying could loop forever.
      error_ = done < 0 ? errno : EIO;
      errno = error_;
      return false;
    }
    p += done;
    n -= static_cast<std::size_t>(done);
  }
  return true;
}

bool FdOutput::drain() {
  const auto n = static_cast<std::size_t>(pptr() - pbase());
  // The pointers are reset before writing, so after a failure the buffered bytes are dropped.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return writeAll(buffer_.data(), n);
}

FdOutput::int_type FdOutput::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize FdOutput::xsputn(const char* s, std::streamsize n) {
  const auto size = static_cast<std::size_t>(n);
  if (size <= static_cast<std::size_t>(epptr() - pptr())) {
    std::memcpy(pptr(), s, size);
    pbump(static_cast<int>(n));
    return n;
  }
  if (!drain()) return 0;
  // Pieces of 65536 bytes or more skip the buffer, after drain() has kept the order.
  if (size < buffer_.size()) {
    std::memcpy(pptr(), s, size);
    pbump(static_cast<int>(n));
    return n;
  }
  return writeAll(s, size) ? n : 0;
}

int FdOutput::sync() { return drain() ? 0 : -1; }

}  // namespace zebri::batch
