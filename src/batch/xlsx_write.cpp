// The .xlsx writer: encoded cells decoded a piece at a time into the worksheet's XML, which
// waits in a temporary file; the package around it is put together by libzip at the end.
#include "batch/xlsx_write.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>

#include <fmt/format.h>

namespace zebri::batch {

namespace {

// Builds an .xlsx workbook from a compact byte encoding of cells. The AppendXlsx functions produce
// tagged cells, write() accepts them cut at arbitrary places, and cell() turns each complete one
// into worksheet XML, which gathers in Book's buffer and moves to a temporary file at row ends.
// close() must come last: it flushes the rows, builds the sheet's head from the collected column
// widths, lets libzip pull the sheet through Book::Read and copies the archive to the descriptor.
// The first error sticks in error_ and makes later writes fail.
constexpr char kText = 'T', kAmountText = 'N', kAmount = 'A', kInteger = 'I', kEmpty = 'E', kRowEnd = 'R';
constexpr std::size_t kMaxCellText = 32767;  // characters a cell can hold
constexpr std::uint32_t kMaxRows = 1048576;
constexpr unsigned kMaxColumns = 16384;
constexpr std::size_t kMaxWidth = 60;
constexpr const char* kAmountFormat = "#,##0.00";

// Stores the value in the machine's own byte order, so encoded cells suit a reader on the same
// kind of machine; ReadRaw is the counterpart.
template <typename T>
void AppendRaw(std::string& out, T value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out.append(bytes, sizeof value);
}

// Copies instead of casting the pointer, because a value behind a one-byte tag can lie at an
// unaligned address. The caller makes sure that sizeof(T) bytes are there.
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
  // C0 and C1 could only start overlong forms, and F5 and above would exceed U+10FFFF, so none of
  // them counts as a lead byte.
  const std::size_t n = c >= 0xC2 && c <= 0xDF   ? 2
                        : c >= 0xE0 && c <= 0xEF ? 3
                        : c >= 0xF0 && c <= 0xF4 ? 4
                                                 : 0;
  if (n == 0 || s.size() - i < n) return 0;
  const auto c1 = static_cast<unsigned char>(s[i + 1]);
  // The second byte has a narrower range after some leads: the lower bounds for E0 and F0 rule out
  // overlong forms, the upper bounds for ED and F4 rule out surrogates and code points above
  // U+10FFFF.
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
  // Counts code points, not bytes. A faulty sequence gives up one byte at a time, so decoding
  // picks up again at the next good one: the bytes 61 FF 62 become three characters with U+FFFD in
  // the middle.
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
  // Adding half a cent before the floor catches amounts that gain a digit by rounding: 999.996 is
  // shown as 1,000.00, so it needs 4 digits, 1 separator and 3 for the decimals, 8 in all.
  const double whole = std::floor(std::fabs(v) + 0.005);
  std::size_t digits = 1;
  // The limit of 20 digits also ends the loop for an infinite value, which dividing by 10 would
  // never bring below 10.
  for (double d = whole; d >= 10 && digits < 20; d /= 10) ++digits;
  return digits + (digits - 1) / 3 + 3 + (v < 0 ? 1 : 0);
}

// Bytes of the encoded cell that starts in; for a text whose length is not there yet, its head.
std::size_t EncodedSize(std::string_view in) {
  // A text is a tag, four bytes of length and the bytes themselves. While the length is incomplete
  // the answer is 5, so a caller fetches the head first and then asks again. The view must not be
  // empty.
  if (in[0] == kText || in[0] == kAmountText)
    return in.size() < 5 ? 5 : 5 + ReadRaw<std::uint32_t>(in.data() + 1);
  // An amount or integer is its tag and 8 bytes of value; an empty cell or a row end is the tag
  // alone.
  return in[0] == kAmount || in[0] == kInteger ? 9 : 1;
}

}  // namespace

// The length field has 32 bits, so the text must be shorter than 4 GiB. Faulty UTF-8 may be
// passed, since CellText() repairs it when the cell is written.
void AppendXlsxText(std::string& out, std::string_view text) {
  out += kText;
  AppendRaw(out, static_cast<std::uint32_t>(text.size()));
  out += text;
}

// The decimal later goes into the cell's value element exactly as given, without escaping, so it
// has to be a plain number with '.' as its mark, such as -1234.50.
void AppendXlsxAmountText(std::string& out, std::string_view decimal) {
  out += kAmountText;
  AppendRaw(out, static_cast<std::uint32_t>(decimal.size()));
  out += decimal;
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

namespace {

// The parts of the package besides the sheet: one worksheet, its styles (0 plain, 1 an amount,
// 2 the bold header).
constexpr const char* kMainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRelationNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kPackageRelations = "http://schemas.openxmlformats.org/package/2006/relationships";
// The part names here have to agree with the entry names that close() gives to the archive.
constexpr const char* kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
    R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
    R"(</Types>)";

std::string RootRelations() {
  return fmt::format(
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      "\n"
      R"(<Relationships xmlns="{}"><Relationship Id="rId1" Type="{}/officeDocument" Target="xl/workbook.xml"/></Relationships>)",
      kPackageRelations, kRelationNamespace);
}

std::string WorkbookPart() {
  return fmt::format(
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      "\n"
      R"(<workbook xmlns="{}" xmlns:r="{}"><sheets><sheet name="lohn93" sheetId="1" r:id="rId1"/></sheets></workbook>)",
      kMainNamespace, kRelationNamespace);
}

// The identifier rId1 is what the sheet element in WorkbookPart() refers to; changing it in one
// place alone would cut the sheet off from the workbook.
std::string WorkbookRelations() {
  return fmt::format(
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      "\n"
      R"(<Relationships xmlns="{0}"><Relationship Id="rId1" Type="{1}/worksheet" Target="worksheets/sheet1.xml"/>)"
      R"(<Relationship Id="rId2" Type="{1}/styles" Target="styles.xml"/></Relationships>)",
      kPackageRelations, kRelationNamespace);
}

// The s attributes that cell() writes are positions in cellXfs, so the order of its three entries
// must stay as it is. Each count attribute has to follow the number of elements, and numFmtId 164
// ties the amount style to its format.
std::string Styles() {
  return fmt::format(
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      "\n"
      R"(<styleSheet xmlns="{}"><numFmts count="1"><numFmt numFmtId="164" formatCode="{}"/></numFmts>)"
      R"(<fonts count="2"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font>)"
      R"(<font><b/><sz val="11"/><name val="Calibri"/><family val="2"/></font></fonts>)"
      R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
      R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
      R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
      R"(<cellXfs count="3"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
      R"(<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>)"
      R"(<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/></cellXfs>)"
      R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>)",
      kMainNamespace, kAmountFormat);
}

void AppendColumnName(std::string& out, unsigned column) {
  char letters[4];
  int n = 0;
  // Letters come out last first, in a base 26 that has no zero, hence the c - 1. Column 26 starts
  // with c = 27, gives A, goes on with c = 1 and gives A again: AA. The highest column, 16383, is
  // XFD, so four places suffice.
  for (unsigned c = column + 1; c > 0; c = (c - 1) / 26) letters[n++] = static_cast<char>('A' + (c - 1) % 26);
  while (n > 0) out += letters[--n];
}

// Text as XML character data; the controls XML cannot hold as _xHHHH_, and a "_x" that would
// read as one escaped too.
void AppendXmlText(std::string& out, std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const auto u = static_cast<unsigned char>(c);
    // Works byte by byte, which leaves multi-byte characters whole, as their bytes are all 0x80 or
    // above. Byte 01 becomes _x0001_, and a literal _x0041_ becomes _x005F_x0041_, so that it is
    // read back as typed and not as A.
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if ((u < 0x20 && c != '\t' && c != '\n' && c != '\r') ||
             (c == '_' && i + 1 < s.size() && s[i + 1] == 'x'))
      fmt::format_to(std::back_inserter(out), "_x{:04X}_", u);
    else out += c;
  }
}

// Copies the file's bytes to fd.
bool CopyFile(const std::string& path, int fd, std::string& error) {
  const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = fmt::format("the workbook could not be read back: {}", std::strerror(errno));
    return false;
  }
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) error = fmt::format("the workbook could not be read back: {}", std::strerror(errno));
      break;
    }
    for (ssize_t done = 0; done < got;) {
      // A pipe may take fewer bytes than offered, so the rest is offered again until the block is
      // through; an interrupted call is repeated.
      const ssize_t n = ::write(fd, buffer + done, static_cast<std::size_t>(got - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error = std::strerror(n < 0 ? errno : EIO);
        ::close(in);
        return false;
      }
      done += n;
    }
  }
  ::close(in);
  // Success is judged by the error text, so the caller must pass in an empty one.
  return error.empty();
}

// <v>the shortest text of the number</v></c>
template <typename T>
void AppendValue(std::string& out, T v) {
  char digits[32];
  out += "<v>";
  // to_chars ignores the locale, so the decimal mark is '.' everywhere. 32 bytes hold the longest
  // shortest form of a double (24 characters) and a 64-bit integer (20).
  out.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
  out += "</v></c>";
}

constexpr time_t kEntryTime = 315532800;  // 1980-01-01: the same bytes for the same rows

}  // namespace

// The sheet part as libzip reads it when the archive is written: its head (with the column
// widths, known only then), the rows from their temporary file, its tail.
struct XlsxWriter::Book {
  std::FILE* rows = nullptr;
  // Counts what flush() has moved to the file, not what waits in buffer; size() is right for the
  // archive only after the last flush.
  std::uint64_t rowBytes = 0;
  std::string head, tail;
  std::uint64_t at = 0;  // read position in head, rows, tail
  zip_error_t error{};
  std::string buffer;  // rows not yet in the file

  Book() { zip_error_init(&error); }
  ~Book() {
    if (rows) std::fclose(rows);
    zip_error_fini(&error);
  }
  std::uint64_t size() const { return head.size() + rowBytes + tail.size(); }

  static zip_int64_t Read(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* book = static_cast<Book*>(state);
    switch (command) {
      // The seek does more than rewind: stdio demands a positioning call between writing a stream
      // and reading it, and it also pushes out what is still buffered.
      case ZIP_SOURCE_OPEN: book->at = 0; return std::fseek(book->rows, 0, SEEK_SET) == 0 ? 0 : -1;
      case ZIP_SOURCE_READ: return book->read(static_cast<char*>(data), length);
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_FREE: return 0;
      case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        // The size announced here has to equal what read() delivers in total, since both rest on
        // the same three lengths.
        st->size = book->size();
        st->mtime = kEntryTime;
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof *st;
      }
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&book->error, data, length);
      case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_READABLE;
      default: zip_error_set(&book->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
  }

  // Fills the request across the borders of head, rows and tail. With a head of 10 bytes, 100 of
  // rows and a tail of 5, position 112 is offset 2 in the tail, where 3 bytes remain. A return of
  // 0 tells libzip that the sheet is complete.
  zip_int64_t read(char* data, zip_uint64_t length) {
    zip_uint64_t given = 0;
    while (given < length && at < size()) {
      zip_uint64_t n = 0;
      if (at < head.size()) {
        n = std::min<zip_uint64_t>(length - given, head.size() - at);
        std::memcpy(data + given, head.data() + at, n);
      } else if (at < head.size() + rowBytes) {
        n = std::fread(data + given, 1, std::min<zip_uint64_t>(length - given, head.size() + rowBytes - at),
                       rows);
        // Rows are still due here, so no bytes means a failed or shortened file; without this exit
        // the loop would not advance.
        if (n == 0) {
          zip_error_set(&error, ZIP_ER_READ, errno);
          return -1;
        }
      } else {
        const std::uint64_t from = at - head.size() - rowBytes;
        n = std::min<zip_uint64_t>(length - given, tail.size() - from);
        std::memcpy(data + given, tail.data() + from, n);
      }
      given += n;
      at += n;
    }
    return static_cast<zip_int64_t>(given);
  }

  // The count grows and the buffer is emptied only after a full write.
  bool flush() {
    if (!buffer.empty() && std::fwrite(buffer.data(), 1, buffer.size(), rows) != buffer.size()) return false;
    rowBytes += buffer.size();
    buffer.clear();
    return true;
  }
};

XlsxWriter::XlsxWriter() = default;

XlsxWriter::~XlsxWriter() = default;

bool XlsxWriter::open() {
  book_ = std::make_unique<Book>();
  // The system removes a tmpfile once it is closed, which Book's destructor does.
  book_->rows = std::tmpfile();
  if (!book_->rows) {
    error_ = fmt::format("no temporary file for the workbook: {}", std::strerror(errno));
    return false;
  }
  return true;
}

// row_ and column_ count from 0 while the XML counts from 1. column_ == 0 means that the row
// element has not been opened yet, which decides both how a row end is written and whether a cell
// must open the row first.
void XlsxWriter::cell(char tag, std::string_view payload) {
  std::string& out = book_->buffer;
  if (tag == kRowEnd) {
    if (column_ > 0) out += "</row>";
    else fmt::format_to(std::back_inserter(out), "<row r=\"{}\"/>", row_ + 1);
    ++row_;
    column_ = 0;
    // Flushing at row ends alone means that one long row can take the buffer well beyond 64 KiB.
    if (out.size() >= (1u << 16) && !book_->flush())
      error_ = fmt::format("the workbook's temporary file: {}", std::strerror(errno));
    return;
  }
  if (row_ >= kMaxRows) {
    error_ = fmt::format("more rows than a sheet holds ({})", kMaxRows);
    return;
  }
  if (column_ >= kMaxColumns) {
    error_ = fmt::format("more columns than a sheet holds ({})", kMaxColumns);
    return;
  }
  if (column_ == 0) {
    char digits[16];
    // Kept in a member because each written cell of the row repeats it in its reference, such as
    // B7.
    rowNumber_.assign(digits, std::to_chars(digits, digits + sizeof digits, row_ + 1).ptr);
    out.append("<row r=\"").append(rowNumber_).append("\">");
  }
  std::size_t width = 0;
  auto open = [&](const char* attributes) {
    out += "<c r=\"";
    AppendColumnName(out, column_);
    out.append(rowNumber_).append("\"").append(attributes).append(">");
  };
  if (tag == kText) {
    CellText(payload, text_, width);
    // An empty text writes no cell element but still takes its column, as does an empty cell.
    if (!text_.empty()) {
      open(row_ == 0 ? " s=\"2\" t=\"inlineStr\"" : " t=\"inlineStr\"");
      // Outer blanks and line ends are kept only where the cell says so.
      const bool preserve = std::isspace(static_cast<unsigned char>(text_.front())) ||
                            std::isspace(static_cast<unsigned char>(text_.back())) ||
                            text_.find('\n') != std::string::npos;
      out += preserve ? "<is><t xml:space=\"preserve\">" : "<is><t>";
      AppendXmlText(out, text_);
      out += "</t></is></c>";
    }
    if (row_ == 0) ++width;  // bold
  } else if (tag == kAmount) {
    const double v = ReadRaw<double>(payload.data());
    open(" s=\"1\"");
    AppendValue(out, v);
    width = AmountWidth(v);
  } else if (tag == kAmountText) {
    open(" s=\"1\"");
    out.append("<v>").append(payload).append("</v></c>");
    const bool negative = !payload.empty() && payload[0] == '-';
    // For -1234.50 the point is at 5, less the sign makes 4 digits; with one separator, three for
    // the decimals and the sign the width is 9, as in -1,234.50. Without a point, find() gives
    // npos and the minimum falls back to the whole length.
    const std::size_t digits = std::min(payload.find('.'), payload.size()) - (negative ? 1 : 0);
    // At least one digit is assumed, because .5 is shown with a leading zero and digits - 1 would
    // wrap around at 0.
    width = std::max<std::size_t>(digits, 1) + (std::max<std::size_t>(digits, 1) - 1) / 3 + 3 +
            (negative ? 1 : 0);
  } else if (tag == kInteger) {
    const auto v = ReadRaw<std::int64_t>(payload.data());
    open("");
    AppendValue(out, v);
    width = fmt::formatted_size("{}", v);
  }
  if (widths_.size() <= column_) widths_.resize(column_ + 1u, 0);
  widths_[column_] = std::max(widths_[column_], width);
  // Advances for cells without XML too, so the next one gets its proper column letter.
  ++column_;
}

// Takes the first cell of in when it is complete.
bool XlsxWriter::consume(std::string_view& in) {
  if (in.empty()) return false;
  const std::size_t size = EncodedSize(in);
  // Leaves in untouched when the cell is cut off, so that write() can keep the remainder.
  if (in.size() < size) return false;
  const std::size_t head = in[0] == kText || in[0] == kAmountText ? 5 : 1;
  // True means that the cell was taken, not that it could be written: a full sheet shows in
  // error_, which write() checks before going on.
  cell(in[0], in.substr(head, size - head));
  in.remove_prefix(size);
  return true;
}

bool XlsxWriter::write(std::string_view encoded) {
  if (!book_ || !error_.empty()) return false;
  // A cell begun in the bytes before is completed first.
  while (!pending_.empty() && !encoded.empty()) {
    // Takes no more than the cell lacks. With 3 bytes waiting of a text of length 10, the first
    // pass adds 2 to complete the head, the second adds the 10 bytes of text, and the cell is
    // consumed.
    const std::size_t take = std::min(EncodedSize(pending_) - pending_.size(), encoded.size());
    pending_.append(encoded.substr(0, take));
    encoded.remove_prefix(take);
    std::string_view p = pending_;
    if (consume(p)) pending_.clear();
  }
  while (error_.empty() && consume(encoded)) {}
  // Nothing waiting is overwritten here: the loop at the top ends with either pending_ or encoded
  // empty.
  if (error_.empty() && !encoded.empty()) pending_.assign(encoded);
  return error_.empty();
}

bool XlsxWriter::close(int fd) {
  if (!book_) return false;
  // The flush has to precede the archive, because Book::Read serves the rows from the file and not
  // from the buffer.
  if (error_.empty() && !book_->flush())
    error_ = fmt::format("the workbook's temporary file: {}", std::strerror(errno));
  if (!error_.empty()) return false;
  Book& book = *book_;
  book.head = fmt::format(
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      "\n"
      R"(<worksheet xmlns="{}" xmlns:r="{}"><sheetViews><sheetView tabSelected="1" workbookViewId="0">)"
      R"(<pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/>)"
      R"(<selection pane="bottomLeft" activeCell="A2" sqref="A2"/></sheetView></sheetViews>)"
      R"(<sheetFormatPr defaultRowHeight="15"/>)",
      kMainNamespace, kRelationNamespace);
  if (!widths_.empty()) {
    book.head += "<cols>";
    // Two characters of room are added and the result is capped: a width of 12 gives 14, one of 70
    // gives 60.
    for (std::size_t c = 0; c < widths_.size(); ++c)
      fmt::format_to(std::back_inserter(book.head),
                     R"(<col min="{0}" max="{0}" width="{1}" customWidth="1"/>)", c + 1,
                     std::min(widths_[c] + 2, kMaxWidth));
    book.head += "</cols>";
  }
  book.head += "<sheetData>";
  book.tail = "</sheetData></worksheet>";

  // The archive is made in a temporary file and then copied to fd, which may be a pipe.
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/lohn93-XXXXXX.xlsx";
  // The 5 is the length of the .xlsx ending, which stays while the six X before it are replaced in
  // path itself.
  const int made = ::mkstemps(path.data(), 5);
  if (made < 0) {
    error_ = fmt::format("no temporary file for the workbook: {}", std::strerror(errno));
    return false;
  }
  ::close(made);
  int code = 0;
  // mkstemps has left an empty file under this name; ZIP_TRUNCATE makes libzip start a new archive
  // there instead of reading one.
  zip_t* archive = zip_open(path.c_str(), ZIP_TRUNCATE, &code);
  if (!archive) {
    ::unlink(path.c_str());
    error_ = "the workbook could not be made";
    return false;
  }
  // These strings must live until zip_close(): the buffer sources keep pointers to the bytes, and
  // libzip reads them only when it writes the archive.
  const std::string relations = RootRelations(), workbook = WorkbookPart(),
                    workbookRelations = WorkbookRelations(), styles = Styles();
  const std::pair<const char*, std::string_view> parts[] = {{"[Content_Types].xml", kContentTypes},
                                                            {"_rels/.rels", relations},
                                                            {"xl/workbook.xml", workbook},
                                                            {"xl/_rels/workbook.xml.rels", workbookRelations},
                                                            {"xl/styles.xml", styles}};
  bool added = true;
  for (const auto& [name, bytes] : parts) {
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    const zip_int64_t i = source ? zip_file_add(archive, name, source, 0) : -1;
    if (i < 0) {
      // zip_file_add takes over the source only when it succeeds; after a failure it still belongs
      // to the caller.
      if (source) zip_source_free(source);
      added = false;
      break;
    }
    zip_file_set_mtime(archive, static_cast<zip_uint64_t>(i), kEntryTime, 0);
  }
  if (added) {
    // Registers the callback, so the rows stream from their file during zip_close() and are never
    // held in memory whole. book must therefore stay alive and unchanged until then.
    zip_source_t* source = zip_source_function(archive, Book::Read, &book);
    const zip_int64_t i = source ? zip_file_add(archive, "xl/worksheets/sheet1.xml", source, 0) : -1;
    if (i < 0) {
      if (source) zip_source_free(source);
      added = false;
    } else {
      // Quick deflation: a sheet of numbers shrinks almost as well, in a third of the time.
      zip_set_file_compression(archive, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 1);
      zip_file_set_mtime(archive, static_cast<zip_uint64_t>(i), kEntryTime, 0);
    }
  }
  // A successful zip_close() frees the archive. A failed one leaves it allocated, so its message
  // can be read first and zip_discard() then has to release it.
  if (!added || zip_close(archive) != 0) {
    error_ = fmt::format("the workbook could not be written: {}", zip_strerror(archive));
    zip_discard(archive);
    ::unlink(path.c_str());
    return false;
  }
  // error_ is still empty at this point, as CopyFile() requires. The temporary archive is removed
  // whether the copy succeeds or not.
  const bool copied = CopyFile(path, fd, error_);
  ::unlink(path.c_str());
  return copied;
}

int XlsxOutStream::Buf::overflow(int c) {
  // An end-of-file argument carries no character to write, and the answer must be something other
  // than eof, which would signal failure.
  if (c == traits_type::eof()) return traits_type::not_eof(c);
  const char ch = static_cast<char>(c);
  // A single byte is often just a piece of a cell; write() keeps it in pending_ until the rest
  // arrives.
  return writer.write(std::string_view(&ch, 1)) ? c : traits_type::eof();
}

// All or nothing: a refused write reports 0 characters, which the stream takes as a failure. An
// integer or amount may contain zero bytes, so the length counts and not a terminator.
std::streamsize XlsxOutStream::Buf::xsputn(const char* s, std::streamsize n) {
  return writer.write(std::string_view(s, static_cast<std::size_t>(n))) ? n : 0;
}

}  // namespace zebri::batch
