// The byte sources of the batch input.
#include "batch/byte_source.h"

#include <unistd.h>

#include <cerrno>
#include <istream>

namespace zebri::batch {

std::size_t FdSource::read(char* buffer, std::size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, n);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    failed_ = true;
    return 0;
  }
}

std::size_t StreamSource::read(char* buffer, std::size_t n) {
  in_.read(buffer, static_cast<std::streamsize>(n));
  const auto got = static_cast<std::size_t>(in_.gcount());
  if (got == 0) failed_ = in_.bad();
  return got;
}

}  // namespace zebri::batch
