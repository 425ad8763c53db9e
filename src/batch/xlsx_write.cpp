// The .xlsx writer: encoded cells decoded a piece at a time into libxlsxwriter's worksheet, in
// its constant-memory mode (each row goes to a temporary file as it is complete).
#include "batch/xlsx_write.h"

#include <fcntl.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

namespace zebri::batch {

namespace {

constexpr char kText = 'T', kAmount = 'A', kInteger = 'I', kEmpty = 'E', kRowEnd = 'R';
constexpr std::size_t kMaxCellText = 32767;  // characters a cell can hold
constexpr std::size_t kMaxWidth = 60;
constexpr const char* kAmountFormat = "#,##0.00";

template <typename T>
void AppendRaw(std::string& out, T value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out.append(bytes, sizeof value);
}

template <typename T>
T ReadRaw(const char* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// Length of the UTF-8 sequence at s[i] when it is well-formed, else 0.
std::size_t SequenceLength(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return c == 0 ? 0 : 1;
  const std::size_t n = c >= 0xC2 && c <= 0xDF   ? 2
                        : c >= 0xE0 && c <= 0xEF ? 3
                        : c >= 0xF0 && c <= 0xF4 ? 4
                                                 : 0;
  if (n == 0 || s.size() - i < n) return 0;
  const auto c1 = static_cast<unsigned char>(s[i + 1]);
  const unsigned lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
  const unsigned hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
  if (c1 < lo || c1 > hi) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  return n;
}

// The text as a cell takes it: well-formed UTF-8 (a faulty byte or NUL becomes U+FFFD), at
// most kMaxCellText characters; the characters in count.
void CellText(std::string_view s, std::string& out, std::size_t& count) {
  out.clear();
  count = 0;
  for (std::size_t i = 0; i < s.size() && count < kMaxCellText; ++count) {
    const std::size_t n = SequenceLength(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
}

// Characters of an amount shown as #,##0.00.
std::size_t AmountWidth(double v) {
  const double whole = std::floor(std::fabs(v) + 0.005);
  std::size_t digits = 1;
  for (double d = whole; d >= 10 && digits < 20; d /= 10) ++digits;
  return digits + (digits - 1) / 3 + 3 + (v < 0 ? 1 : 0);
}

// Bytes of the encoded cell that starts in; for a text whose length is not there yet, its head.
std::size_t EncodedSize(std::string_view in) {
  if (in[0] == kText) return in.size() < 5 ? 5 : 5 + ReadRaw<std::uint32_t>(in.data() + 1);
  return in[0] == kAmount || in[0] == kInteger ? 9 : 1;
}

}  // namespace

void AppendXlsxText(std::string& out, std::string_view text) {
  out += kText;
  AppendRaw(out, static_cast<std::uint32_t>(text.size()));
  out += text;
}

void AppendXlsxAmount(std::string& out, double value) {
  out += kAmount;
  AppendRaw(out, value);
}

void AppendXlsxInteger(std::string& out, long long value) {
  out += kInteger;
  AppendRaw(out, static_cast<std::int64_t>(value));
}

void AppendXlsxEmpty(std::string& out) { out += kEmpty; }

void AppendXlsxRowEnd(std::string& out) { out += kRowEnd; }

struct XlsxWriter::Book {
  lxw_workbook* workbook = nullptr;
  lxw_worksheet* sheet = nullptr;
  lxw_format* header = nullptr;
  lxw_format* amount = nullptr;
  ~Book() {
    // A workbook never closed is dropped unwritten.
    if (workbook) lxw_workbook_free(workbook);
  }
};

XlsxWriter::XlsxWriter() = default;

XlsxWriter::~XlsxWriter() {
  book_.reset();
  if (!path_.empty()) ::unlink(path_.c_str());
}

bool XlsxWriter::open() {
  const char* dir = std::getenv("TMPDIR");
  std::string name = std::string(dir && *dir ? dir : "/tmp") + "/lohn93-XXXXXX.xlsx";
  const int fd = ::mkstemps(name.data(), 5);
  if (fd < 0) {
    error_ = fmt::format("no temporary file for the workbook: {}", std::strerror(errno));
    return false;
  }
  ::close(fd);
  path_ = name;
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  book_ = std::make_unique<Book>();
  book_->workbook = workbook_new_opt(path_.c_str(), &options);
  if (book_->workbook) book_->sheet = workbook_add_worksheet(book_->workbook, "lohn93");
  if (!book_->sheet) {
    error_ = "the workbook could not be started (out of memory?)";
    return false;
  }
  book_->header = workbook_add_format(book_->workbook);
  format_set_bold(book_->header);
  book_->amount = workbook_add_format(book_->workbook);
  format_set_num_format(book_->amount, kAmountFormat);
  worksheet_freeze_panes(book_->sheet, 1, 0);
  return true;
}

void XlsxWriter::cell(char tag, std::string_view payload) {
  if (tag == kRowEnd) {
    ++row_;
    column_ = 0;
    return;
  }
  if (row_ >= LXW_ROW_MAX) {
    error_ = fmt::format("more rows than a sheet holds ({})", LXW_ROW_MAX);
    return;
  }
  if (column_ >= LXW_COL_MAX) {
    error_ = fmt::format("more columns than a sheet holds ({})", LXW_COL_MAX);
    return;
  }
  std::size_t width = 0;
  lxw_error e = LXW_NO_ERROR;
  if (tag == kText) {
    CellText(payload, text_, width);
    if (!text_.empty())
      e = worksheet_write_string(book_->sheet, row_, column_, text_.c_str(),
                                 row_ == 0 ? book_->header : nullptr);
    if (row_ == 0) ++width;  // bold
  } else if (tag == kAmount) {
    const double v = ReadRaw<double>(payload.data());
    e = worksheet_write_number(book_->sheet, row_, column_, v, book_->amount);
    width = AmountWidth(v);
  } else if (tag == kInteger) {
    const auto v = ReadRaw<std::int64_t>(payload.data());
    e = worksheet_write_number(book_->sheet, row_, column_, static_cast<double>(v), nullptr);
    width = fmt::formatted_size("{}", v);
  }
  if (e != LXW_NO_ERROR) error_ = lxw_strerror(e);
  if (widths_.size() <= column_) widths_.resize(column_ + 1u, 0);
  widths_[column_] = std::max(widths_[column_], width);
  ++column_;
}

// Takes the first cell of in when it is complete.
bool XlsxWriter::consume(std::string_view& in) {
  if (in.empty()) return false;
  const std::size_t size = EncodedSize(in);
  if (in.size() < size) return false;
  const std::size_t head = in[0] == kText ? 5 : 1;
  cell(in[0], in.substr(head, size - head));
  in.remove_prefix(size);
  return true;
}

bool XlsxWriter::write(std::string_view encoded) {
  if (!book_ || !error_.empty()) return false;
  // A cell begun in the bytes before is completed first.
  while (!pending_.empty() && !encoded.empty()) {
    const std::size_t take = std::min(EncodedSize(pending_) - pending_.size(), encoded.size());
    pending_.append(encoded.substr(0, take));
    encoded.remove_prefix(take);
    std::string_view p = pending_;
    if (consume(p)) pending_.clear();
  }
  while (error_.empty() && consume(encoded)) {}
  if (error_.empty() && !encoded.empty()) pending_.assign(encoded);
  return error_.empty();
}

bool XlsxWriter::close(int fd) {
  if (!book_) return false;
  for (std::size_t c = 0; c < widths_.size(); ++c) {
    const double width = static_cast<double>(std::min(widths_[c] + 2, kMaxWidth));
    worksheet_set_column(book_->sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width, nullptr);
  }
  const lxw_error e = workbook_close(book_->workbook);
  book_->workbook = nullptr;
  if (e != LXW_NO_ERROR && error_.empty()) error_ = lxw_strerror(e);
  if (!error_.empty()) return false;
  const int in = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error_ = fmt::format("the workbook could not be read back: {}", std::strerror(errno));
    return false;
  }
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) error_ = fmt::format("the workbook could not be read back: {}", std::strerror(errno));
      break;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t n = ::write(fd, buffer + done, static_cast<std::size_t>(got - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = std::strerror(n < 0 ? errno : EIO);
        ::close(in);
        return false;
      }
      done += n;
    }
  }
  ::close(in);
  return error_.empty();
}

int XlsxOutStream::Buf::overflow(int c) {
  if (c == traits_type::eof()) return traits_type::not_eof(c);
  const char ch = static_cast<char>(c);
  return writer.write(std::string_view(&ch, 1)) ? c : traits_type::eof();
}

std::streamsize XlsxOutStream::Buf::xsputn(const char* s, std::streamsize n) {
  return writer.write(std::string_view(s, static_cast<std::size_t>(n))) ? n : 0;
}

}  // namespace zebri::batch
