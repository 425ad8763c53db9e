// Writing result rows to an .xlsx workbook: amounts as number cells shown with two places
// (#,##0.00), texts as text, a bold header row that stays in view, column widths that fit. The
// rows wait in a temporary file until the workbook is closed, so memory stays small; libzip
// makes the archive.
//
// Rows travel as encoded cells: the workers append them to a buffer, the writing thread hands
// the buffer to the writer, which may take it in pieces of any size.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace zebri::batch {

void AppendXlsxText(std::string& out, std::string_view text);
void AppendXlsxAmount(std::string& out, double value);  // a number cell shown with two places
// The same for the text of the amount, a plain decimal ("1953.27", "-0.5").
void AppendXlsxAmountText(std::string& out, std::string_view decimal);
void AppendXlsxInteger(std::string& out, long long value);
void AppendXlsxEmpty(std::string& out);
void AppendXlsxRowEnd(std::string& out);

class XlsxWriter {
 public:
  XlsxWriter();
  ~XlsxWriter();
  XlsxWriter(const XlsxWriter&) = delete;
  XlsxWriter& operator=(const XlsxWriter&) = delete;

  // Starts the workbook in temporary files of its own ($TMPDIR, else /tmp); false with error().
  bool open();
  // Encoded cells; the first row is the header. False once writing has failed.
  bool write(std::string_view encoded);
  // Sets the widths, completes the workbook and writes its bytes to fd (a file or a pipe);
  // false with error().
  bool close(int fd);
  const std::string& error() const { return error_; }

 private:
  struct Book;
  void cell(char tag, std::string_view payload);
  bool consume(std::string_view& in);

  std::unique_ptr<Book> book_;
  std::string pending_;  // an encoded cell not yet complete
  std::uint32_t row_ = 0;
  std::uint16_t column_ = 0;
  std::vector<std::size_t> widths_;  // characters of the widest cell of each column
  std::string text_;
  std::string rowNumber_;  // of the row being written, as text
  std::string error_;
};

// An output stream whose bytes go to an XlsxWriter as encoded cells; it fails when the writer
// does.
class XlsxOutStream : public std::ostream {
 public:
  explicit XlsxOutStream(XlsxWriter& writer) : std::ostream(&buf_), buf_(writer) {}

 private:
  struct Buf : std::streambuf {
    explicit Buf(XlsxWriter& w) : writer(w) {}
    int overflow(int c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    XlsxWriter& writer;
  };
  Buf buf_;
};

}  // namespace zebri::batch
