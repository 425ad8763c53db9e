// The byte sources of the batch input, and the decoding into UTF-8.
#include "batch/byte_source.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <istream>

#include "platform/cp437.h"

namespace zebri::batch {

// Hands the batch its input bytes, from a descriptor or a stream, and turns other encodings into
// UTF-8 on the way. DecodingSource wraps another source: its first read() runs start(), which
// settles the encoding from the opening bytes, and later calls hand out pending_ before asking for
// more. UTF-8 then goes straight into the caller's buffer, while the other encodings pass through
// rawBuffer_ and decode(), which appends to pending_. UTF-16 bytes that do not yet form a whole
// character wait in carry_ between calls.
std::size_t FdSource::read(char* buffer, std::size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, n);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    failed_ = true;
    return 0;
  }
}

// The zero timeout makes poll answer at once. A hang-up or error also counts as ready, since
// read() would not wait then either.
bool FdSource::ready() {
  pollfd p{fd_, POLLIN, 0};
  for (;;) {
    const int n = ::poll(&p, 1, 0);
    if (n >= 0) return n > 0;
    if (errno != EINTR) return true;  // read() tells what is wrong
  }
}

std::size_t StreamSource::read(char* buffer, std::size_t n) {
  in_.read(buffer, static_cast<std::streamsize>(n));
  const auto got = static_cast<std::size_t>(in_.gcount());
  // Reaching the end also sets the stream's fail bit, so only bad() tells a real error from a
  // plain end.
  if (got == 0) failed_ = in_.bad();
  return got;
}

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Windows-1252 from 0x80 to 0x9f; the five bytes it leaves open stay the C1 controls.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr std::size_t kRawRead = std::size_t{1} << 16;

}  // namespace

std::optional<Encoding> EncodingOfWord(std::string_view word) {
  std::string w(word);
  std::transform(w.begin(), w.end(), w.begin(), Lower);
  if (w == "utf-8") return Encoding::Utf8;
  if (w == "cp1252") return Encoding::Cp1252;
  if (w == "latin1") return Encoding::Latin1;
  if (w == "cp437") return Encoding::Cp437;
  if (w == "utf-16") return Encoding::Utf16;
  return std::nullopt;
}

DecodingSource::DecodingSource(ByteSource& raw, std::optional<Encoding> encoding)
    : raw_(raw), encoding_(encoding.value_or(Encoding::Utf8)) {}

// The first bytes: a byte order mark, and for UTF-16 without one the byte order.
void DecodingSource::start() {
  started_ = true;
  char first[4];
  std::size_t have = 0;
  // A source may give fewer bytes than asked for, a pipe perhaps one at a time, so this repeats
  // until the longest mark (three bytes) fits or the input ends.
  while (have < 3) {
    const std::size_t got = raw_.read(first + have, 3 - have);
    if (got == 0) {
      ended_ = true;
      break;
    }
    have += got;
  }
  rawRead_ += static_cast<long long>(have);
  const std::string_view head(first, have);
  std::size_t skip = 0;
  if (head.substr(0, 3) == "\xEF\xBB\xBF") {
    encoding_ = Encoding::Utf8;
    skip = 3;
  } else if (head.substr(0, 2) == "\xFF\xFE" || head.substr(0, 2) == "\xFE\xFF") {
    encoding_ = Encoding::Utf16;
    bigEndian_ = head[0] == '\xFE';
    skip = 2;
  } else if (encoding_ == Encoding::Utf16) {
    // Without a mark the text is taken to start with an ASCII character: 00 41 is big endian, 41
    // 00 little endian.
    bigEndian_ = have >= 2 && head[0] == '\0' && head[1] != '\0';
  }
  byteOrderMark_ = skip > 0;
  // Bytes read beyond the mark are text and must not be lost. After a two-byte UTF-16 mark one
  // byte is left, half a unit, which decode() keeps in carry_.
  const auto* p = reinterpret_cast<const unsigned char*>(first) + skip;
  if (encoding_ == Encoding::Utf8) pending_.assign(reinterpret_cast<const char*>(p), have - skip);
  else decode(p, have - skip, ended_);
}

void DecodingSource::decode(const unsigned char* p, std::size_t n, bool last) {
  if (encoding_ == Encoding::Utf16) {
    carry_.append(reinterpret_cast<const char*>(p), n);
    const auto* u = reinterpret_cast<const unsigned char*>(carry_.data());
    const std::size_t size = carry_.size();
    std::size_t i = 0;
    auto unit = [&](std::size_t at) -> char32_t {
      return bigEndian_ ? char32_t(u[at] << 8 | u[at + 1]) : char32_t(u[at + 1] << 8 | u[at]);
    };
    while (i + 2 <= size) {
      const char32_t c = unit(i);
      if (c >= 0xD800 && c < 0xDC00) {
        if (i + 4 > size && !last) break;  // its pair comes with the next bytes
        // At the end of the input a high surrogate may have no partner; 0 fails the next test, so
        // it is written as a lone one.
        const char32_t low = i + 4 <= size ? unit(i + 2) : 0;
        if (low >= 0xDC00 && low < 0xE000) {
          // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          AppendUtf8(pending_, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
          i += 4;
          continue;
        }
      }
      // A lone surrogate keeps its three bytes, which are no UTF-8.
      if (c >= 0xD800 && c < 0xE000) {
        // D800 becomes ED A0 80.
        pending_ += static_cast<char>(0xE0 | (c >> 12));
        pending_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        pending_ += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        AppendUtf8(pending_, c);
      }
      // Only one unit is consumed, so whatever follows a lone high surrogate is examined afresh.
      i += 2;
    }
    // At most three bytes stay: a high surrogate and half of the next unit.
    carry_.erase(0, i);
    if (last && !carry_.empty()) {
      pending_ += '\xFF';  // an odd last byte
      carry_.clear();
    }
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char b = p[i];
    // ASCII is the same in the three single-byte encodings. In the last branch the byte is its own
    // code point: E4 becomes U+00E4.
    if (b < 0x80) pending_ += static_cast<char>(b);
    else if (encoding_ == Encoding::Cp437) AppendUtf8(pending_, kCp437Glyphs[b]);
    else if (encoding_ == Encoding::Cp1252 && b < 0xA0) AppendUtf8(pending_, kCp1252High[b - 0x80]);
    else AppendUtf8(pending_, b);
  }
}

std::size_t DecodingSource::read(char* buffer, std::size_t n) {
  if (!started_) start();
  // A raw read can decode to nothing, as when it brings a single byte of UTF-16. Returning 0 then
  // would look like the end, so the loop reads on.
  for (;;) {
    if (pendingFrom_ < pending_.size()) {
      const std::size_t take = std::min(n, pending_.size() - pendingFrom_);
      std::memcpy(buffer, pending_.data() + pendingFrom_, take);
      pendingFrom_ += take;
      if (pendingFrom_ == pending_.size()) {
        pending_.clear();
        pendingFrom_ = 0;
      }
      decoded_ += static_cast<long long>(take);
      return take;
    }
    if (ended_) return 0;
    if (encoding_ == Encoding::Utf8) {
      const std::size_t got = raw_.read(buffer, n);
      rawRead_ += static_cast<long long>(got);
      decoded_ += static_cast<long long>(got);
      if (got == 0) ended_ = true;
      return got;
    }
    rawBuffer_.resize(kRawRead);
    const std::size_t got = raw_.read(rawBuffer_.data(), rawBuffer_.size());
    rawRead_ += static_cast<long long>(got);
    // Set before decode(), which gets it as its last flag and, even with no new bytes, flushes
    // what carry_ still holds.
    if (got == 0) ended_ = true;
    decode(reinterpret_cast<const unsigned char*>(rawBuffer_.data()), got, ended_);
  }
}

long long DecodingSource::rawPosition(long long decoded) const {
  // Also keeps the division below from a zero divisor.
  if (decoded_ <= 0 || decoded >= decoded_) return rawRead_;
  // Assumes an even ratio over the whole input: with 100 raw bytes decoded to 150, position 75
  // gives 50.
  return static_cast<long long>(static_cast<long double>(decoded) * rawRead_ / decoded_);
}

}  // namespace zebri::batch
