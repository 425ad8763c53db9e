// Reads arbitrary bytes as an .xlsx workbook, and as the worksheet or shared strings of an
// otherwise sound one: the reader ends with rows or a message, every message printable UTF-8,
// and within its limits of memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../tests/batch/xlsx_fixture.h"
#include "batch/xlsx_read.h"

namespace {

using namespace zebri::batch;

// Walks the text character by character, taking each length from the lead byte. An empty text
// passes, so a reader without a message counts as printable.
bool IsPrintableText(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c < 0x7F) {
      ++i;
      continue;
    }
    // For example 0xC3 gives 2 and 0xE2 gives 3. The 0 refuses control characters, 0x7F, stray
    // continuation bytes and the overlong leads 0xC0 and 0xC1.
    const std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return false;
    // The length check above makes s[i + 1] readable. C2 85 is the control character U+0085 and is
    // refused, while C2 A0 passes.
    if (n == 2 && c == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0) return false;  // C1
    i += n;
  }
  return true;
}

// The targets are relative to xl/ and must match the part names in WorkbookWith; rId1 is the id by
// which kWorkbook refers to its sheet.
const char* const kRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
    "Target=\"sharedStrings.xml\"/></Relationships>";
const char* const kWorkbook =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
    "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
const char* const kStrings =
    "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>taxClass</t></si>"
    "<si><t>grossWage</t></si></sst>";
// Cells with t="s" hold an index into the shared strings: 0 is taxClass and 1 is grossWage in
// kStrings. Row 2 holds plain numbers.
const char* const kSheet =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
    "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
    "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>3000</v></c></row></sheetData></worksheet>";

// A workbook whose sheet (or shared strings) are the bytes.
std::string WorkbookWith(std::string_view sheet, std::string_view strings) {
  return test::ZipOf({{"xl/workbook.xml", kWorkbook},
                      {"xl/_rels/workbook.xml.rels", kRels},
                      {"xl/sharedStrings.xml", std::string(strings)},
                      {"xl/worksheets/sheet1.xml", std::string(sheet)}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte selects the reading, so an empty input has nothing to select with.
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  XlsxLimits limits;
  // The limits are set low so that small inputs can reach them: 1 << 20 is 1 MiB, and 1 << 12
  // below is 4096 bytes for a row.
  limits.maxSheetXml = limits.maxSharedStringsXml = limits.maxPartXml = 1 << 20;
  limits.maxSharedStringBytes = 1 << 16;
  limits.maxSharedStrings = 1000;
  limits.maxRowBytes = 1 << 12;
  limits.maxMarkup = 1 << 12;
  std::string book;
  // The remainder picks the part to fill and bit 2 separately picks the sheet name: 4 gives case 1
  // with the name "S", 1 gives case 1 with an empty name.
  switch (data[0] % 3) {
    case 0: book = std::string(bytes); break;
    case 1: book = WorkbookWith(bytes, kStrings); break;
    default: book = WorkbookWith(kSheet, bytes); break;
  }
  XlsxReader reader(limits);
  if (reader.open(std::move(book), data[0] & 4 ? "S" : "")) {
    XlsxRow row;
    while (reader.next(row)) {
      if (row.cells.size() > static_cast<std::size_t>(kXlsxMaxColumns)) std::abort();
      std::size_t bytesOfRow = 0;
      for (const zebri::batch::FieldValue& v : row.cells) bytesOfRow += v.text.size();
      if (bytesOfRow > limits.maxRowBytes) std::abort();
    }
  }
  // Checked on both paths, after a refused open and after the last row.
  if (!IsPrintableText(reader.error())) std::abort();
  return 0;
}
