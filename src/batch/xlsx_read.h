// Reading an .xlsx workbook: one worksheet, row by row, in bounded memory. The zip archive is
// read with libzip and the sheet's XML streamed through expat; only the shared strings are kept
// whole, within limits of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "batch/row_fields.h"

namespace zebri::batch {

// The columns a worksheet can have (A to XFD).
inline constexpr int kXlsxMaxColumns = 16384;

// What a workbook may take before it is refused as broken or hostile.
struct XlsxLimits {
  std::uint64_t maxSheetXml = std::uint64_t{4} << 30;          // the worksheet, uncompressed
  std::uint64_t maxPartXml = std::uint64_t{64} << 20;          // workbook and relations
  std::uint64_t maxSharedStringsXml = std::uint64_t{1} << 30;  // the shared string part
  std::size_t maxSharedStringBytes = std::size_t{256} << 20;   // their texts, kept in memory (< 4 GiB)
  std::size_t maxSharedStrings = std::size_t{16} << 20;
  std::size_t maxRowBytes = std::size_t{1} << 20;         // the texts of one row
  std::size_t maxMarkup = std::size_t{1} << 20;           // one tag, comment or unbroken token
  std::uint64_t maxPipeInput = std::uint64_t{512} << 20;  // a workbook read from a pipe
};

// One row of the sheet: its cells from column A on, as field values. A number cell is a Number
// with the text of its value (at most 15 significant digits, never an exponent), a text cell
// (shared, inline or a formula's text) Text, a boolean Bool, an empty or missing cell Missing.
struct XlsxRow {
  long line = 0;  // the sheet's row number
  std::vector<FieldValue> cells;
  bool tooLong = false;  // the texts exceed maxRowBytes: cells is empty
};

// The text of a number cell's value as typed: 3000 for "3000" or "3.0E3", 0.3 for
// "0.30000000000000004"; the text unchanged when it is no finite number.
std::string XlsxNumberText(std::string_view value);

class XlsxReader {
 public:
  explicit XlsxReader(const XlsxLimits& limits = {});
  ~XlsxReader();
  XlsxReader(const XlsxReader&) = delete;
  XlsxReader& operator=(const XlsxReader&) = delete;

  // Opens the workbook of a file descriptor (a regular file, or read whole from a pipe) or of
  // bytes, and the sheet named (empty: the first visible one). False with error() set.
  bool open(int fd, std::string_view sheet);
  bool open(std::string bytes, std::string_view sheet);

  // The next row that has a cell with a value; false at the end of the sheet or on an error.
  bool next(XlsxRow& row);

  // Why opening or reading failed; empty while all is well.
  const std::string& error() const { return error_; }
  // Bytes of the sheet's XML read, and its uncompressed size.
  std::uint64_t sheetRead() const { return sheetRead_; }
  std::uint64_t sheetSize() const { return sheetSize_; }

  struct Parse;

 private:
  bool openArchive(std::string_view sheet);

  XlsxLimits limits_;
  std::string bytes_;  // a workbook read into memory
  std::string error_;
  std::uint64_t sheetRead_ = 0;
  std::uint64_t sheetSize_ = 0;
  std::unique_ptr<Parse> parse_;
};

}  // namespace zebri::batch
