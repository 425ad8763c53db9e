// Splitting the input into records in bounded memory.
#include <algorithm>
#include <cstring>

#include "batch/input.h"

namespace zebri::batch {

namespace {

constexpr std::size_t kReadSize = std::size_t{1} << 18;
constexpr std::size_t kFirstBuffer = std::size_t{1} << 16;
constexpr std::size_t kMaxBuffer = kMaxRecord + 2 * kReadSize;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Where a CSV record stands, as the parser will see it.
enum CsvState : int {
  kFieldStart,     // at the start of a field (a blank is part of the field)
  kUnquoted,       // inside an unquoted field
  kQuoted,         // inside a quoted field: a line end belongs to the field
  kQuoteInQuoted,  // a quote in a quoted field: it closes the field or starts a doubled quote
  kFaulty,         // a quote the parser refuses: the record ends at the line end
};

}  // namespace

RecordReader::RecordReader(ByteSource& source, bool csv)
    : source_(source), csv_(csv), buffer_(kFirstBuffer) {}

void RecordReader::setCsv(bool csv, char delimiter) {
  csv_ = csv;
  delimiter_ = delimiter;
}

// Keeps the unread bytes at the front and reads more behind them; grows up to a record and
// two reads.
bool RecordReader::fill() {
  if (eof_) return false;
  if (start_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
  }
  if (end_ == buffer_.size()) buffer_.resize(std::min(kMaxBuffer, 2 * buffer_.size()));
  const std::size_t want = std::min(kReadSize, buffer_.size() - end_);
  const std::size_t got = source_.read(buffer_.data() + end_, want);
  if (got == 0) {
    eof_ = true;
    return false;
  }
  waited_ = waited_ || got < want;
  end_ += got;
  consumed_ += static_cast<long long>(got);
  return true;
}

bool RecordReader::continuesAfter(std::size_t from, std::size_t to) {
  const char* p = buffer_.data() + from;
  const std::size_t n = to - from;
  if (state_ != kQuoted && !std::memchr(p, '"', n)) {
    state_ = kFieldStart;
    return false;
  }
  if (state_ == kQuoted && !std::memchr(p, '"', n)) return true;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = p[i];
    const bool delimiter = delimiter_ ? c == delimiter_ : (c == ',' || c == ';' || c == '\t');
    int next = state_;
    if (state_ == kFaulty) break;
    if (state_ == kQuoted) {
      if (c == '"') next = kQuoteInQuoted;
    } else if (c == '"') {
      next = state_ == kFieldStart ? kQuoted : state_ == kQuoteInQuoted ? kQuoted : kFaulty;
    } else if (delimiter || c == '\r') {
      next = kFieldStart;  // a bare CR ends a row for the parser; the row is refused there
    } else {
      next = state_ == kFieldStart || state_ == kUnquoted ? kUnquoted : kFaulty;
    }
    state_ = next;
  }
  if (state_ == kQuoted) return true;
  state_ = kFieldStart;
  return false;
}

// Drops the bytes up to and with the next line end.
bool RecordReader::skipLine() {
  for (;;) {
    const void* nl = std::memchr(buffer_.data() + start_, '\n', end_ - start_);
    if (nl) {
      start_ = static_cast<std::size_t>(static_cast<const char*>(nl) - buffer_.data()) + 1;
      ++line_;
      return true;
    }
    start_ = end_;
    if (!fill()) return false;
  }
}

bool RecordReader::next(Record& record) {
  if (replay_) {
    replay_ = false;
    record = last_;
    line_ = lineAfterLast_;
    return true;
  }
  waited_ = false;
  // The rest of a record that was too long, up to the end of its line.
  if (skipping_) {
    skipping_ = false;
    if (!skipLine()) return false;
  }
  if (consumed_ == 0 && !eof_) {
    while (end_ < kByteOrderMark.size() && fill()) {}
    if (std::string_view(buffer_.data(), end_).substr(0, kByteOrderMark.size()) == kByteOrderMark)
      start_ = kByteOrderMark.size();
  }
  lastLine_ = line_;
  record.line = line_ + 1;
  record.tooLong = false;
  state_ = kFieldStart;
  // Offsets from start_, which fill() may move: the current physical line, and how far the
  // search for its end went.
  std::size_t lineFrom = 0, searched = 0;
  long inner = 0;  // line ends inside the record
  for (;;) {
    const char* base = buffer_.data() + start_;
    const void* nl = std::memchr(base + searched, '\n', end_ - start_ - searched);
    if (nl) {
      const auto stop = static_cast<std::size_t>(static_cast<const char*>(nl) - base);
      if (stop > kMaxRecord) break;
      if (csv_ && continuesAfter(start_ + lineFrom, start_ + stop)) {
        ++inner;
        lineFrom = searched = stop + 1;
        continue;
      }
      const std::size_t size = stop > 0 && base[stop - 1] == '\r' ? stop - 1 : stop;
      record.text = std::string_view(base, size);
      line_ += inner + 1;
      start_ += stop + 1;
      return handed(record);
    }
    searched = end_ - start_;
    if (searched > kMaxRecord) break;
    if (!fill()) {
      if (start_ == end_) return false;
      const std::size_t size = end_ - start_;
      record.text = std::string_view(buffer_.data() + start_, buffer_[end_ - 1] == '\r' ? size - 1 : size);
      line_ += inner + 1;
      start_ = end_;
      return handed(record);
    }
  }
  // Too long: dropped up to the end of the line it has reached.
  line_ += inner;
  start_ += lineFrom;
  record.text = {};
  record.tooLong = true;
  skipping_ = true;
  return handed(record);
}

bool RecordReader::handed(const Record& record) {
  last_ = record;
  lineAfterLast_ = line_;
  return true;
}

long long RecordReader::position() const { return consumed_ - static_cast<long long>(end_ - start_); }

// The record stays where it is in the buffer until the next next() reads on.
void RecordReader::unread() {
  replay_ = true;
  line_ = lastLine_;
}

}  // namespace zebri::batch
