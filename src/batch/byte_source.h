// Where the batch input comes from: read(2) on a file descriptor, or a stream in tests; and the
// decoding of the input's encoding into UTF-8.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace zebri::batch {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to n bytes, fewer when no more are there yet; 0 at the end or on an error.
  virtual std::size_t read(char* buffer, std::size_t n) = 0;
  virtual bool failed() const = 0;  // the read error that ended the input
  // Whether read() answers at once (bytes, the end or an error) instead of waiting.
  virtual bool ready() { return true; }
};

// Reads a file descriptor with read(2).
class FdSource : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  std::size_t read(char* buffer, std::size_t n) override;
  bool failed() const override { return failed_; }
  bool ready() override;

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

enum class Encoding { Utf8, Cp1252, Latin1, Cp437, Utf16 };

// The encoding named on the command line: utf-8, cp1252, latin1, cp437, utf-16 (any case).
std::optional<Encoding> EncodingOfWord(std::string_view word);

// The bytes of another source as UTF-8. A byte order mark at the start (UTF-8, UTF-16 little or
// big endian) decides the encoding and is dropped; else the given one holds (none: UTF-8), and
// UTF-16 without a mark is big endian when its first byte is 0. UTF-8 passes unchanged and is
// checked where its text is used. What UTF-16 cannot decode (a lone surrogate, an odd last byte)
// comes out as bytes that are no UTF-8, so that the values holding it are refused.
class DecodingSource : public ByteSource {
 public:
  DecodingSource(ByteSource& raw, std::optional<Encoding> encoding);
  std::size_t read(char* buffer, std::size_t n) override;
  bool failed() const override { return raw_.failed(); }
  bool ready() override { return pendingFrom_ < pending_.size() || ended_ || raw_.ready(); }

  bool hadByteOrderMark() const { return byteOrderMark_; }
  // The bytes of the raw source that gave the first `decoded` bytes, about (for the share read).
  long long rawPosition(long long decoded) const;

 private:
  void start();
  void decode(const unsigned char* p, std::size_t n, bool last);

  ByteSource& raw_;
  Encoding encoding_;
  bool bigEndian_ = false;
  bool started_ = false;
  bool byteOrderMark_ = false;
  bool ended_ = false;
  std::string pending_;  // decoded, not yet handed out
  std::size_t pendingFrom_ = 0;
  std::string carry_;  // raw bytes of a unit not complete yet
  std::string rawBuffer_;
  long long rawRead_ = 0, decoded_ = 0;
};

}  // namespace zebri::batch
