// Where the batch input comes from: read(2) on a file descriptor, or a stream in tests.
#pragma once

#include <cstddef>
#include <iosfwd>

namespace zebri::batch {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to n bytes, fewer when no more are there yet; 0 at the end or on an error.
  virtual std::size_t read(char* buffer, std::size_t n) = 0;
  virtual bool failed() const = 0;  // the read error that ended the input
};

// Reads a file descriptor with read(2).
class FdSource : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  std::size_t read(char* buffer, std::size_t n) override;
  bool failed() const override { return failed_; }

 private:
  int fd_;
  bool failed_ = false;
};

// Reads a stream.
class StreamSource : public ByteSource {
 public:
  explicit StreamSource(std::istream& in) : in_(in) {}
  std::size_t read(char* buffer, std::size_t n) override;
  bool failed() const override { return failed_; }

 private:
  std::istream& in_;
  bool failed_ = false;
};

}  // namespace zebri::batch
