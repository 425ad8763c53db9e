// CSV input: RFC 4180 through libcsv, fed line by line so that every row knows its line.
#include <csv.h>

#include <ostream>

#include <fmt/format.h>

#include "batch/input.h"

namespace zebri::batch {

namespace {

constexpr int kNoSlot = -1;

bool IsBlankLine(std::string_view line) { return line == "\n" || line == "\r\n" || line.empty(); }

class CsvReader {
 public:
  CsvReader(RowSink& sink, std::ostream& err) : sink_(sink), err_(err) { Init(); }
  ~CsvReader() { csv_free(&parser_); }
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  bool Run(LineReader& lines) {
    std::string_view line;
    while (!failed_ && lines.Next(line)) {
      current_ = lines.number();
      if (!inRow_ && !IsBlankLine(line)) {
        inRow_ = true;
        rowLine_ = current_;
      }
      if (csv_parse(&parser_, line.data(), line.size(), OnField, OnRowEnd, this) != line.size()) ParseError();
    }
    if (!failed_ && csv_fini(&parser_, OnField, OnRowEnd, this) != 0) ParseError();
    if (failed_) return false;
    if (lines.failed()) {
      err_ << fmt::format("line {}: the input could not be read further\n", current_ + 1);
      return false;
    }
    if (!haveHeader_) {
      err_ << "line 1: the header row is missing\n";
      return false;
    }
    return true;
  }

 private:
  void Init() { csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI); }

  static void OnField(void* text, std::size_t size, void* self) {
    static_cast<CsvReader*>(self)->Field(std::string_view(static_cast<const char*>(text), size));
  }
  static void OnRowEnd(int, void* self) { static_cast<CsvReader*>(self)->RowEnd(); }

  void Field(std::string_view text) {
    if (!haveHeader_) {
      header_.emplace_back(text);
    } else if (column_ < columns_.size()) {
      if (columns_[column_] != kNoSlot) {
        FieldValue& v = row_.values[static_cast<std::size_t>(columns_[column_])];
        v.kind = ValueKind::Text;
        v.text.assign(text);
      }
    }
    ++column_;
  }

  void RowEnd() {
    const long line = inRow_ ? rowLine_ : current_;
    inRow_ = false;
    if (!haveHeader_) {
      Header(line);
    } else {
      row_.line = line;
      if (column_ != columns_.size())
        row_.errors.push_back(
            {"", fmt::format("{} fields where the header has {}", column_, columns_.size())});
      sink_.Row(row_);
    }
    row_.Clear();
    column_ = 0;
  }

  // An unknown or repeated column would spoil every row: the whole input is refused.
  void Header(long line) {
    haveHeader_ = true;
    bool idColumn = false;
    std::vector<bool> seen(kSlotCount, false);
    for (const std::string& name : header_) {
      const int slot = SlotOf(name);
      if (slot == kNoSlot) {
        err_ << fmt::format("line {}: unknown column \"{}\"\n", line, Shown(name));
        failed_ = true;
      } else if (seen[static_cast<std::size_t>(slot)]) {
        err_ << fmt::format("line {}: column \"{}\" given twice\n", line, name);
        failed_ = true;
      } else {
        seen[static_cast<std::size_t>(slot)] = true;
        idColumn = idColumn || slot == kIdSlot;
      }
      columns_.push_back(slot);
    }
    if (!failed_) sink_.Start(idColumn);
  }

  // Faulty quoting: in the header it ends the input; in a row it refuses that row, and reading
  // goes on with the next line.
  void ParseError() {
    const long line = inRow_ ? rowLine_ : current_;
    if (!haveHeader_) {
      err_ << fmt::format("line {}: faulty quoting in the header row\n", line);
      failed_ = true;
      return;
    }
    row_.Clear();
    row_.line = line;
    row_.errors.push_back({"",
                           "faulty quoting (a quote inside an unquoted field, text after "
                           "a closing quote, or a quote that is never closed)"});
    sink_.Row(row_);
    row_.Clear();
    column_ = 0;
    inRow_ = false;
    csv_free(&parser_);
    Init();
  }

  RowSink& sink_;
  std::ostream& err_;
  csv_parser parser_{};
  bool failed_ = false;
  bool haveHeader_ = false;
  std::vector<std::string> header_;
  std::vector<int> columns_;  // slot of each column
  std::size_t column_ = 0;    // column of the next field
  RawRow row_;
  bool inRow_ = false;
  long rowLine_ = 0;
  long current_ = 0;
};

}  // namespace

bool ReadCsv(LineReader& lines, RowSink& sink, std::ostream& err) {
  CsvReader reader(sink, err);
  return reader.Run(lines);
}

}  // namespace zebri::batch
