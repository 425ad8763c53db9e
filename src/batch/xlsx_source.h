// A worksheet read as CSV: every row a record on the line of its sheet row number, so that the
// rows go through the same header matching and value checks as a CSV file and keep their line.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

#include "batch/batch.h"
#include "batch/byte_source.h"
#include "batch/xlsx_read.h"

namespace zebri::batch {

// The rows of an opened reader as CSV records, every cell quoted and separated by `delimiter`,
// a number cell with `decimalMark`, a row shorter than the first filled up with empty fields; an
// empty line for each row the sheet leaves out. A row with
// more text than the reader takes becomes a record too long for the CSV reader. A fault of the
// workbook ends the bytes and makes failed() true; reader.error() says what it was.
class SheetSource : public ByteSource {
 public:
  SheetSource(XlsxReader& reader, char delimiter, char decimalMark)
      : reader_(reader), delimiter_(delimiter), decimalMark_(decimalMark) {}
  std::size_t read(char* buffer, std::size_t n) override;
  bool failed() const override { return !reader_.error().empty(); }

 private:
  void encode(const XlsxRow& row);

  XlsxReader& reader_;
  char delimiter_;
  char decimalMark_;
  XlsxRow row_;
  std::string pending_;
  std::size_t from_ = 0;
  long line_ = 0;                // the last line written
  std::size_t headerCells_ = 0;  // cells of the first row
};

// How a sheet is written as CSV for a run: separated by the option's delimiter or ',', numbers
// with the decimal mark such a CSV has (a comma with --decimal-comma or for ';').
struct SheetCsv {
  char delimiter;
  char decimalMark;
};
SheetCsv SheetCsvOf(const BatchOptions& options);

// RunBatch on the sheet of the workbook in fd (empty: the first), read as SheetCsvOf says;
// options.inputName names it. A workbook that cannot be read ends the run with "lohn93: NAME:
// reason" and kExitUnreadable.
int RunBatchOnSheet(int fd, std::string_view sheet, std::ostream& out, std::ostream& err,
                    const BatchOptions& options, const EngineRates& rates);

}  // namespace zebri::batch
