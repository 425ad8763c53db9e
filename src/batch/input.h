// Reading batch input: the bytes of the source split into records (a JSON line, or a CSV row
// with its quoted line ends), and the parsers that turn one record into a RawRow.
#pragma once

#include <csv.h>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "batch/byte_source.h"
#include "batch/input_layout.h"
#include "batch/row_fields.h"

namespace zebri::batch {

// A record longer than this is refused, and reading goes on at the next line end.
inline constexpr std::size_t kMaxRecord = std::size_t{1} << 20;

struct Record {
  std::string_view text;  // without its line end ("\n" or "\r\n")
  long line = 0;          // its first physical line
  bool tooLong = false;   // text is empty: the record was longer than kMaxRecord
};

// Splits the source into records in bounded memory. In CSV mode a line end inside a quoted
// field continues the record; a quote the CSV parser will refuse ends it at the line end.
class RecordReader {
 public:
  RecordReader(ByteSource& source, bool csv);
  bool next(Record& record);  // false at the end
  void unread();              // hands the record of the last next() out again
  void setCsv(bool csv, char delimiter);
  bool failed() const { return source_.failed(); }
  long lines() const { return line_; }  // physical lines read
  long long position() const;           // bytes of the source handed out
  // Called before a read that would wait for the source (a pipe or terminal that has nothing
  // yet), so that what was handed out can be finished meanwhile.
  void setBeforeWait(std::function<void()> action) { beforeWait_ = std::move(action); }

 private:
  bool fill();
  bool skipLine();
  bool handed(const Record& record);
  // Scans [from, to) of a CSV line in the current quote state; true when the record goes on.
  bool continuesAfter(std::size_t from, std::size_t to);

  ByteSource& source_;
  bool csv_;
  char delimiter_ = 0;  // 0: any of , ; tab (the header)
  std::vector<char> buffer_;
  std::size_t start_ = 0;   // first byte not yet handed out
  std::size_t end_ = 0;     // end of the bytes read
  Record last_;             // the record handed out last
  long lastLine_ = 0;       // line count before it
  long lineAfterLast_ = 0;  // and after it
  bool replay_ = false;     // unread(): the next next() gives last_ again
  bool skipping_ = false;   // the record handed out was too long: its line is dropped next
  long line_ = 0;
  long long consumed_ = 0;  // bytes read from the source
  bool eof_ = false;
  std::function<void()> beforeWait_;
  int state_ = 0;  // CSV quote state while a record is scanned
};

// The columns of a CSV input, from its header row.
struct CsvLayout {
  char delimiter = ',';
  InputLayout columns;
};

// Reads the header record into the layout; on a faulty header appends the reasons.
// delimiter 0: the first of ";", tab found in the header, else ",". strict: a column that is no
// field refuses the header.
bool ReadCsvHeader(const Record& header, char delimiter, bool strict, CsvLayout& layout,
                   std::vector<std::string>& errors);

// Parses CSV records of one layout; one per thread.
class CsvRowParser {
 public:
  explicit CsvRowParser(const CsvLayout& layout);
  ~CsvRowParser();
  CsvRowParser(const CsvRowParser&) = delete;
  CsvRowParser& operator=(const CsvRowParser&) = delete;
  // Fills row from the record; false for a blank record (no row at all, or every field empty).
  // The row's values may point into text.
  bool parse(std::string_view text, RawRow& row);
  // false: every record through the general parser (to compare the two).
  void setPlain(bool plain) { plain_ = plain; }

 private:
  bool splitPlain(std::string_view text, RawRow& row, std::size_t& cells);
  static void onField(void* text, std::size_t size, void* self);
  static void onRowEnd(int c, void* self);
  void reset();

  const CsvLayout& layout_;
  csv_parser parser_{};
  RawRow* row_ = nullptr;
  std::size_t column_ = 0;
  int rowEnds_ = 0;
  bool bareReturn_ = false;
  bool plain_ = true;
  std::array<unsigned char, 256> kinds_{};  // ByteKind of each byte
};

// Parses JSON lines; one per thread.
class JsonRowParser {
 public:
  // keepUnknown: a key that is no field is kept in the row (RawRow::kept), not refused.
  explicit JsonRowParser(bool keepUnknown = false);
  ~JsonRowParser();
  JsonRowParser(const JsonRowParser&) = delete;
  JsonRowParser& operator=(const JsonRowParser&) = delete;
  // The line must be followed by at least kJsonPadding readable bytes. False for a blank line.
  // The row's values may point into the line.
  bool parse(std::string_view line, RawRow& row);
  // false: every line through the general reader (to compare the two).
  void setPlain(bool plain);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Readable bytes a JSON line needs behind it.
inline constexpr std::size_t kJsonPadding = 64;

}  // namespace zebri::batch
