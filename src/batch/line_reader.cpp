// Block-wise line splitting of the input stream.
#include <cstring>
#include <istream>

#include "batch/input.h"

namespace zebri::batch {

namespace {
constexpr std::size_t kBlock = 1 << 16;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
}  // namespace

LineReader::LineReader(std::istream& in) : in_(in), buffer_(kBlock) {}

// Keeps the unread bytes at the front and reads more behind them; grows for a long line.
bool LineReader::Fill() {
  if (eof_) return false;
  if (start_ > 0) {
    // Both ranges lie in one buffer and may overlap, hence memmove. Views handed out by Next
    // become invalid here.
    std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
  }
  // Still full after the move means one line takes up the whole buffer: 65536 bytes grow to
  // 131072. Without this the read would ask for 0 bytes.
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  in_.read(buffer_.data() + end_, static_cast<std::streamsize>(buffer_.size() - end_));
  const auto got = static_cast<std::size_t>(in_.gcount());
  end_ += got;
  // A short read at the end of the stream sets this as well, but its bytes are already counted in
  // end_ and still get used.
  if (!in_) {
    eof_ = true;
    failed_ = in_.bad();
  }
  return got > 0;
}

bool LineReader::Next(std::string_view& line) {
  std::size_t scanned = start_;
  last_ = start_;
  for (;;) {
    const void* nl = std::memchr(buffer_.data() + scanned, '\n', end_ - scanned);
    if (nl) {
      const auto stop = static_cast<std::size_t>(static_cast<const char*>(nl) - buffer_.data()) + 1;
      line = std::string_view(buffer_.data() + start_, stop - start_);
      start_ = stop;
      break;
    }
    const std::size_t pending = end_ - start_;
    if (!Fill()) {
      // Fill may have moved the bytes before it met the end, so the line's start is taken anew.
      last_ = start_;
      if (start_ == end_) return false;
      line = std::string_view(buffer_.data() + start_, end_ - start_);
      start_ = end_;
      break;
    }
    // Resumes behind the bytes already searched, wherever Fill moved them.
    scanned = start_ + pending;
    last_ = start_;
  }
  if (++number_ == 1 && line.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    line.remove_prefix(kByteOrderMark.size());
  return true;
}

}  // namespace zebri::batch

namespace zebri::batch {

void LineReader::Unread() {
  start_ = last_;
  // Back at 0 after the first line, so that reading it again strips the byte order mark again.
  --number_;
}

}  // namespace zebri::batch
