// Worksheet rows as CSV records.
#include "batch/xlsx_source.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include <fmt/format.h>

#include "batch/input.h"

namespace zebri::batch {

// Serves worksheet rows as CSV bytes on demand: read() drains pending_ and, when that is used up,
// takes the next row from the reader and has encode() build its record. RunBatchOnSheet() opens
// the workbook, hands this source to RunBatch() as CSV input and then looks at the reader's error,
// because within read() a fault and the end of the sheet both simply end the bytes.
void SheetSource::encode(const XlsxRow& row) {
  pending_.clear();
  from_ = 0;
  if (row.line > line_ + 1) pending_.append(static_cast<std::size_t>(row.line - line_ - 1), '\n');
  line_ = row.line;
  if (row.tooLong) {
    pending_.append(kMaxRecord + 1, ' ');
    pending_ += '\n';
    return;
  }
  for (std::size_t i = 0; i < row.cells.size(); ++i) {
    if (i > 0) pending_ += delimiter_;
    const FieldValue& v = row.cells[i];
    if (v.kind == ValueKind::Missing) continue;
    // Quotes keep a delimiter, line end or decimal comma inside its field; a Missing cell was
    // skipped above and stays an unquoted empty field.
    pending_ += '"';
    if (v.kind == ValueKind::Number) {
      const std::size_t at = pending_.size();
      pending_ += v.text;
      if (decimalMark_ != '.')
        std::replace(pending_.begin() + static_cast<std::ptrdiff_t>(at), pending_.end(), '.', decimalMark_);
    } else if (v.kind == ValueKind::Bool) {
      pending_ += v.text == "true" ? '1' : '0';
    } else {
      for (char c : v.text) {
        if (c == '"') pending_ += '"';
        pending_ += c;
      }
    }
    pending_ += '"';
  }
  // A sheet leaves out the empty cells at the end of a row: the record has the header's width.
  if (headerCells_ == 0) headerCells_ = row.cells.size();
  // With a header of 5 cells, a row of 3 has two delimiters already and gets two more.
  for (std::size_t i = row.cells.size(); i < headerCells_; ++i) pending_ += delimiter_;
  pending_ += '\n';
}

std::size_t SheetSource::read(char* buffer, std::size_t n) {
  std::size_t given = 0;
  while (given < n) {
    if (from_ == pending_.size()) {
      if (!reader_.next(row_)) break;
      encode(row_);
    }
    const std::size_t take = std::min(n - given, pending_.size() - from_);
    std::memcpy(buffer + given, pending_.data() + from_, take);
    from_ += take;
    given += take;
  }
  return given;
}

SheetCsv SheetCsvOf(const BatchOptions& options) {
  const char delimiter = options.delimiter ? options.delimiter : ',';
  const bool comma = options.decimalComma ? *options.decimalComma : delimiter == ';';
  return {delimiter, comma ? ',' : '.'};
}

int RunBatchOnSheet(int fd, std::string_view sheet, std::ostream& out, std::ostream& err,
                    const BatchOptions& options, const EngineRates& rates) {
  const std::string shownName = Escaped(options.inputName);
  XlsxReader reader;
  if (!reader.open(fd, sheet)) {
    err << fmt::format("lohn93: {}: {}\n", shownName, reader.error());
    return kExitUnreadable;
  }
  const SheetCsv csv = SheetCsvOf(options);
  SheetSource source(reader, csv.delimiter, csv.decimalMark);
  const int status = RunBatch({BatchInput{source, options.inputName, Format::Csv, csv.delimiter, true}}, out,
                              err, options, rates);
  // A fault met midway overrides the status of RunBatch(), which may have seen just part of the
  // rows.
  if (!reader.error().empty()) {
    err << fmt::format("lohn93: {}: {}\n", shownName, reader.error());
    return kExitUnreadable;
  }
  return status;
}

}  // namespace zebri::batch
