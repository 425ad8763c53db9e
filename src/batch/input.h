// Readers of batch input: CSV with a header row and JSON Lines, one row at a time.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "batch/case_fields.h"

namespace zebri::batch {

// Where the readers deliver the rows.
class RowSink {
 public:
  virtual ~RowSink() = default;
  // Once, before the first row: whether the rows can carry an id (a CSV id column; always
  // for JSON Lines).
  virtual void Start(bool idColumn) = 0;
  // A row with its line; row.errors holds what the reader refused already.
  virtual void Row(RawRow& row) = 0;
};

// Physical lines of a stream, read in blocks; a line keeps its "\n". The first line loses a
// UTF-8 byte order mark.
class LineReader {
 public:
  explicit LineReader(std::istream& in);
  bool Next(std::string_view& line);  // false at the end
  void Unread();                      // hands the line of the last Next out again
  long number() const { return number_; }
  bool failed() const { return failed_; }  // the stream reported an error, not just its end

 private:
  bool Fill();

  std::istream& in_;
  std::vector<char> buffer_;
  std::size_t start_ = 0;  // first byte not yet handed out
  std::size_t end_ = 0;    // end of the bytes read
  std::size_t last_ = 0;   // start of the line handed out last
  bool eof_ = false;
  bool failed_ = false;
  long number_ = 0;
};

// Returns false when the input as a whole cannot be used (an unreadable stream, a missing or
// faulty header row); the reason is written to err as "line N: ...".
bool ReadCsv(LineReader& lines, RowSink& sink, std::ostream& err);
bool ReadJsonLines(LineReader& lines, RowSink& sink, std::ostream& err);

}  // namespace zebri::batch
