// The .xlsx reader and writer on their own: cell kinds and values, sheet choice, broken and
// hostile workbooks, and the writer's rows read back.
#include <gtest/gtest.h>
#include <zip.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <fmt/format.h>

#include "batch/xlsx_read.h"
#include "batch/xlsx_source.h"
#include "batch/xlsx_write.h"
#include "batch_fixture.h"
#include "support/temp_dir.h"
#include "xlsx_fixture.h"

namespace zebri::batch::test {
namespace {

// Rows read before a failure are kept beside its reason, so a test can check both.
struct Read {
  std::vector<XlsxRow> rows;
  std::string error;
};

// Reads to the end or to the first failure. A sheet name left empty asks for the default choice of
// sheet.
Read ReadAll(std::string bytes, std::string_view sheet = "", const XlsxLimits& limits = {}) {
  XlsxReader reader(limits);
  Read r;
  if (reader.open(std::move(bytes), sheet)) {
    XlsxRow row;
    while (reader.next(row)) r.rows.push_back(row);
  }
  // next returns false at the end of the sheet as well as on a failure, so only the error text
  // tells them apart; it is empty after a sound sheet.
  r.error = reader.error();
  return r;
}

// A row's cells as kind letters and texts: "N:3000|T:Anna|-|B:true".
std::string Cells(const XlsxRow& row) {
  // The kind letter keeps a number 1 and a text 1 apart in the comparisons, and a dash holds the
  // place of a missing cell, so a shift of columns shows up.
  std::string s;
  for (const FieldValue& v : row.cells) {
    if (!s.empty()) s += '|';
    switch (v.kind) {
      case ValueKind::Missing: s += "-"; break;
      case ValueKind::Number: s += "N:" + v.text; break;
      case ValueKind::Text: s += "T:" + v.text; break;
      case ValueKind::Bool: s += "B:" + v.text; break;
      default: s += "?"; break;
    }
  }
  return s;
}

TEST(Xlsx, NumberCellsGiveTheTextAUserTyped) {
  // Stored doubles carry noise in the 16th and 17th digit: 1234.4999999999998 becomes 1234.5, and
  // 0.30000000000000004 becomes 0.3. Exponents are written out, needless zeros and the sign of a
  // zero go, and 1e-300 ends as 0. Text that is no plain number, such as inf or nothing at all,
  // comes back unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"3000", "3000"},
      {"1234.5", "1234.5"},
      {"0.30000000000000004", "0.3"},
      {"3300.0000000000005", "3300"},
      {"1.5E3", "1500"},
      {"-2.5e-3", "-0.0025"},
      {"1E+20", "100000000000000000000"},
      {"-0", "0"},
      {"1e-300", "0"},
      {" 42 ", "42"},
      {"1234.4999999999998", "1234.5"},
      {"0.1", "0.1"},
      {"007.50", "7.5"},
      {".5", "0.5"},
      {"-0.000", "0"},
      {"abc", "abc"},
      {"inf", "inf"},
      {"", ""},
  };
  for (const auto& [stored, shown] : cases) EXPECT_EQ(XlsxNumberText(stored), shown) << stored;
}

TEST(Xlsx, CellsOfEveryKindInTheirColumns) {
  // Row 1 leaves out B1 while row 3 has an empty B3; both must give a missing cell, so that later
  // cells keep their column. In row 5 the phonetic text x must not join the name, a formula gives
  // its stored value, and G5, a formula without a value, adds nothing at the end of the row.
  const std::string data =
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>1</v></c></row>"
      "<row r=\"2\"/>"
      "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>2</v></c><c r=\"B3\"/><c r=\"C3\" t=\"s\"><v>3</v></c></row>"
      "<row r=\"5\"><c r=\"A5\"><v>3000</v></c><c r=\"B5\" t=\"inlineStr\"><is><t>M\xC3\xBC</t><r><t>ller</t></r>"
      "<rPh><t>x</t></rPh></is></c><c r=\"C5\"><f>A5*1.1</f><v>3300.0000000000005</v></c>"
      "<c r=\"D5\" t=\"b\"><v>1</v></c><c r=\"E5\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c>"
      "<c r=\"F5\" t=\"e\"><v>#DIV/0!</v></c><c r=\"G5\"><f>X</f></c></row>"
      // No references: the cells follow each other; a row of empty cells is skipped.
      "<row><c><v>1</v></c><c t=\"inlineStr\"><is><t xml:space=\"preserve\"> 2 </t></is></c></row>"
      "<row r=\"9\"><c r=\"B9\"/><c r=\"C9\" t=\"s\"><v>4</v></c></row>";
  // The cells refer to these by position from 0. The second is split into two runs that must be
  // joined to grossWage, and the last is an empty text, which leaves row 9 without any content.
  const Read r = ReadAll(Workbook(data, {"<t>taxClass</t>", "<r><t>gross</t></r><r><t>Wage</t></r>",
                                         "<t>1</t>", "<t>A &amp; B</t>", "<t></t>"}));
  ASSERT_EQ(r.error, "");
  // Rows 2 and 9 hold nothing and are left out, so four rows remain, and their line numbers must
  // still be those of the sheet.
  ASSERT_EQ(r.rows.size(), 4u);
  EXPECT_EQ(r.rows[0].line, 1);
  EXPECT_EQ(Cells(r.rows[0]), "T:taxClass|-|T:grossWage");
  EXPECT_EQ(r.rows[1].line, 3);
  EXPECT_EQ(Cells(r.rows[1]), "T:1|-|T:A & B");
  EXPECT_EQ(r.rows[2].line, 5);
  EXPECT_EQ(Cells(r.rows[2]), "N:3000|T:M\xC3\xBCller|N:3300|B:true|T:ab|T:#DIV/0!");
  // This row has no number of its own and follows row 5, so it counts as 6.
  EXPECT_EQ(r.rows[3].line, 6);
  EXPECT_EQ(Cells(r.rows[3]), "N:1|T: 2 ");
}

TEST(Xlsx, DateCellsAsTheSheetShowsThem) {
  // The s attribute is a position in cellXfs, which names the number format: 1 leads to the
  // built-in date format 14, 2 to a custom date with time, and 3 to a format whose only d is
  // quoted text, so its cell stays a number. Position 9 does not exist and is read as a plain
  // number. The shared string with a date style stays text.
  const std::string data =
      "<row><c s=\"1\"><v>34090</v></c><c s=\"2\"><v>34090.5</v></c><c s=\"3\"><v>34090</v></c>"
      "<c s=\"0\"><v>34090</v></c><c s=\"2\"><v>1</v></c><c s=\"2\"><v>61</v></c><c s=\"1\" t=\"s\"><v>0</v></c>"
      "<c s=\"9\"><v>7</v></c></row>";
  // The same day numbers are read under both date systems, whose starts lie 1462 days apart: 34090
  // is 1993-05-01 in one and 1997-05-02 in the other.
  for (const bool date1904 : {false, true}) {
    Parts parts = WorkbookParts({{"S", data}}, {"<t>text</t>"});
    for (auto& [name, bytes] : parts) {
      if (name == "xl/_rels/workbook.xml.rels")
        bytes.insert(bytes.find("</Relationships>"), std::string("<Relationship Id=\"rIdY\" Type=\"") + kRel +
                                                         "/styles\" Target=\"styles.xml\"/>");
      if (name == "xl/workbook.xml" && date1904)
        bytes.insert(bytes.find("<sheets>"), "<workbookPr date1904=\"1\"/>");
    }
    // Added after the loop, since growing the vector inside it would invalidate the iteration.
    parts.emplace_back("xl/styles.xml",
                       std::string("<styleSheet xmlns=\"") + kMain +
                           "\"><numFmts><numFmt numFmtId=\"164\" formatCode=\"DD.MM.YYYY hh:mm\"/>"
                           "<numFmt numFmtId=\"165\" formatCode=\"#,##0.00 &quot;d&quot;\"/></numFmts>"
                           "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
                           "<xf numFmtId=\"165\"/></cellXfs></styleSheet>");
    const Read r = ReadAll(ZipOf(parts));
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.rows.size(), 1u);
    // The fraction .5 is noon, and a whole number shows no time even under a format that has one.
    // In the 1900 system day 1 is January 1 and day 61 is March 1, because day 60 is a February 29
    // that 1900 never had. In the 1904 system day 0 is January 1, so day 1 is January 2 and day 61
    // is March 2.
    EXPECT_EQ(Cells(r.rows[0]),
              date1904 ? "T:1997-05-02|T:1997-05-02 12:00:00|N:34090|N:34090|T:1904-01-02|T:1904-03-02|"
                         "T:text|N:7"
                       : "T:1993-05-01|T:1993-05-01 12:00:00|N:34090|N:34090|T:1900-01-01|T:1900-03-01|"
                         "T:text|N:7");
  }
}

TEST(Xlsx, TheFirstVisibleSheetOrTheOneNamed) {
  const std::string a = "<row r=\"1\"><c t=\"inlineStr\"><is><t>a</t></is></c></row>";
  const std::string b = "<row r=\"1\"><c t=\"inlineStr\"><is><t>b</t></is></c></row>";
  const std::string c = "<row r=\"1\"><c t=\"inlineStr\"><is><t>c</t></is></c></row>";
  // The first sheet, Alt, is hidden, so the default choice must pass over it and take the second.
  const std::string book = ZipOf(WorkbookParts({{"Alt", a}, {"L\xC3\xB6hne", b}, {"Mai", c}}, {}, "hidden"));
  // at(0) throws when no row was read, so a failed read fails the test instead of touching an
  // empty vector.
  EXPECT_EQ(Cells(ReadAll(book).rows.at(0)), "T:b");
  EXPECT_EQ(Cells(ReadAll(book, "Mai").rows.at(0)), "T:c");
  // Sheet names match without regard to case.
  EXPECT_EQ(Cells(ReadAll(book, "mai").rows.at(0)), "T:c");
  // A hidden sheet can still be asked for by name, and the message below lists it with the others.
  EXPECT_EQ(Cells(ReadAll(book, "Alt").rows.at(0)), "T:a");
  EXPECT_EQ(ReadAll(book, "Juni").error,
            "the workbook has no sheet \"Juni\" (its sheets: \"Alt\", \"L\xC3\xB6hne\", \"Mai\")");
}

TEST(Xlsx, ARowLongerThanTheLimitIsMarked) {
  XlsxLimits limits;
  // One cell of 60 letters stays under this limit, while the two in row 2 hold 120 letters and go
  // over it.
  limits.maxRowBytes = 100;
  const std::string big = "<c t=\"inlineStr\"><is><t>" + std::string(60, 'x') + "</t></is></c>";
  const Read r = ReadAll(Workbook("<row r=\"1\">" + big + "</row><row r=\"2\">" + big + big +
                                  "</row><row r=\"3\">" + big + "</row>"),
                         "", limits);
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.rows.size(), 3u);
  EXPECT_FALSE(r.rows[0].tooLong);
  // A row that is too long is no error: it arrives marked and without cells, and reading goes on
  // with row 3.
  EXPECT_TRUE(r.rows[1].tooLong);
  EXPECT_TRUE(r.rows[1].cells.empty());
  EXPECT_FALSE(r.rows[2].tooLong);
}

// A sheet part of its own XML, in an otherwise sound workbook.
std::string WithSheet(const std::string& xml) {
  // Only the bytes of the sheet part are exchanged, so the workbook and its relations still lead
  // to it and a failure can come from nothing but the given XML.
  Parts parts = WorkbookParts({{"S", ""}});
  for (auto& [name, bytes] : parts)
    if (name == "xl/worksheets/sheet1.xml") bytes = xml;
  return ZipOf(parts);
}

std::string Without(const std::string& part) {
  Parts parts = WorkbookParts({{"S", "<row><c><v>1</v></c></row>"}}, {"<t>x</t>"});
  // The part goes after the others were built, so they still refer to it. A name that matches no
  // part would remove nothing.
  std::erase_if(parts, [&](const auto& p) { return p.first == part; });
  return ZipOf(parts);
}

// Every deflated byte of the sheet part changed: its data no longer inflate or fail the check sum.
std::string Damaged() {
  std::string book = WorkbookParts({{"S", ""}}).empty()
                         ? ""
                         : Workbook(std::string(2000, ' ') + "<row><c><v>1</v></c></row>");
  // The first match is the name in the part's local header, since the central directory, which
  // repeats it, stands at the end of the archive.
  const std::size_t at = book.find("xl/worksheets/sheet1.xml");
  // The name has 24 bytes, so the change starts 6 bytes after its end and covers 30 bytes, leaving
  // the name and the sizes before it as they were. XOR with a value other than zero alters each
  // byte it meets.
  for (std::size_t i = at + 30; i < at + 60 && i < book.size(); ++i)
    book[i] = static_cast<char>(book[i] ^ 0x5A);
  return book;
}

// The sheet part's uncompressed size in the archive's headers set to 100 bytes.
std::string Understated(std::string book) {
  const std::string name = "xl/worksheets/sheet1.xml";
  // The name stands once in the local header and once in the central directory, and both copies of
  // the size must agree.
  for (std::size_t at = 0; (at = book.find(name, at)) != std::string::npos; at += name.size()) {
    // The name starts 30 bytes into a local header and 46 bytes into a central one, and the
    // uncompressed size lies at offset 22 or 24. The signature decides which of the two a match
    // belongs to.
    const std::size_t local = at - 30, central = at - 46;
    std::size_t size = 0;
    if (book.compare(local, 4, "PK\x03\x04") == 0) size = local + 22;
    else if (book.compare(central, 4, "PK\x01\x02") == 0) size = central + 24;
    else continue;
    // 0x64 is 100, lowest byte first. The length 4 is given because the literal contains zero
    // bytes, at which a plain conversion to a string would stop.
    book.replace(size, 4, std::string("\x64\0\0\0", 4));
  }
  return book;
}

TEST(Xlsx, BrokenAndHostileWorkbooksAreRefusedWithTheReason) {
  // Low limits let small inputs go over them, which keeps the test quick.
  XlsxLimits small;
  small.maxSheetXml = 1 << 20;
  small.maxSharedStrings = 1000;
  small.maxSharedStringBytes = 10000;
  small.maxMarkup = 4096;
  std::string manyStrings, longStrings;
  // One string more than the limit of 1000.
  for (int i = 0; i < 1001; ++i) manyStrings += "<si><t>s</t></si>";
  // 11 strings of 1000 letters are 11000 bytes, over the limit of 10000, while their count stays
  // far below 1000, so only the limit on bytes can apply.
  for (int i = 0; i < 11; ++i) longStrings += "<si><t>" + std::string(1000, 'x') + "</t></si>";
  const std::string sst = std::string("<sst xmlns=\"") + kMain + "\">";
  auto withStrings = [&](const std::string& items) {
    Parts parts = WorkbookParts({{"S", "<row><c t=\"s\"><v>0</v></c></row>"}}, {"<t>x</t>"});
    for (auto& [name, bytes] : parts)
      if (name == "xl/sharedStrings.xml") bytes = sst + items + "</sst>";
    return ZipOf(parts);
  };
  // This start is 88 characters long, and the columns in the expected XML errors build on it. In
  // the mismatched case 12 more characters precede the closing tag, whose name therefore begins at
  // column 103. The sheet cut short has 26 more, so its input ends after column 114 and the error
  // is at 115.
  const std::string head = std::string("<worksheet xmlns=\"") + kMain + "\"><sheetData>";
  std::string deep = head;
  // None of these is closed, so the limit on depth must apply at the 65th level or so, before the
  // parser can complain about the missing end.
  for (int i = 0; i < 100; ++i) deep += "<x>";
  struct Case {
    const char* what;
    std::string bytes;
    std::string error;
  };
  // The messages are compared in full. The two zip bombs test different checks: 2 MiB of spaces
  // exceed the 1 MiB allowed for a sheet, while 512 KiB would be allowed and fail only because the
  // headers promise 100 bytes.
  const Case cases[] = {
      {"not a zip", "taxClass;grossWage\n1;3000\n",
       "not an .xlsx workbook (no zip archive, or a damaged one)"},
      {"an empty file", "", "not an .xlsx workbook (an empty file or archive)"},
      {"a zip of something else", ZipOf({{"readme.txt", "hello"}}),
       "not an .xlsx workbook (xl/workbook.xml is missing)"},
      {"no relations", Without("xl/_rels/workbook.xml.rels"),
       "not an .xlsx workbook (xl/_rels/workbook.xml.rels is missing)"},
      {"no sheet part", Without("xl/worksheets/sheet1.xml"),
       "not an .xlsx workbook (xl/worksheets/sheet1.xml is missing)"},
      {"bad XML", WithSheet(head + "<row><c><v>1</c></row></sheetData></worksheet>"),
       "xl/worksheets/sheet1.xml: not well-formed XML at line 1, column 103 (mismatched tag)"},
      {"a sheet cut short", WithSheet(head + "<row><c><v>1</v></c></row>"),
       "xl/worksheets/sheet1.xml: not well-formed XML at line 1, column 115 (no element found)"},
      {"entities of a DTD",
       WithSheet("<!DOCTYPE x [<!ENTITY a \"aaaa\">]>" + head + "</sheetData></worksheet>"),
       "xl/worksheets/sheet1.xml: a document type declaration (a workbook has none)"},
      {"a column beyond XFD",
       WithSheet(head + "<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row></sheetData></worksheet>"),
       "xl/worksheets/sheet1.xml: row 1: a cell beyond column XFD (a sheet has at most 16384 columns)"},
      {"a million columns without references",
       WithSheet(head + "<row>" +
                 [] {
                   std::string s;
                   // XFD is column 24 * 676 + 6 * 26 + 4 = 16384, so 16385 cells without
                   // references run one past it.
                   for (int i = 0; i < 16385; ++i) s += "<c/>";
                   return s;
                 }() +
                 "</row></sheetData></worksheet>"),
       "xl/worksheets/sheet1.xml: row 1: a cell beyond column XFD (a sheet has at most 16384 columns)"},
      {"a reference of four letters",
       WithSheet(head + "<row r=\"1\"><c r=\"AAAA1\"/></row></sheetData></worksheet>"),
       "xl/worksheets/sheet1.xml: row 1: a cell beyond column XFD (a sheet has at most 16384 columns)"},
      {"rows out of order", WithSheet(head + "<row r=\"5\"/><row r=\"3\"/></sheetData></worksheet>"),
       "xl/worksheets/sheet1.xml: row 3 follows row 5"},
      {"a row number too large", WithSheet(head + "<row r=\"1048577\"/></sheetData></worksheet>"),
       "xl/worksheets/sheet1.xml: row number \"1048577\" is not one of 1 to 1048576"},
      {"a shared string that is not there", Workbook("<row><c t=\"s\"><v>7</v></c></row>", {"<t>x</t>"}),
       "xl/worksheets/sheet1.xml: row 1: shared string \"7\" does not exist (1 in the workbook)"},
      {"a shared string without a table", Workbook("<row><c t=\"s\"><v>0</v></c></row>"),
       "xl/worksheets/sheet1.xml: row 1: shared string \"0\" does not exist (0 in the workbook)"},
      {"too many shared strings", withStrings(manyStrings),
       "xl/sharedStrings.xml: more than 1000 shared strings"},
      {"shared strings too long", withStrings(longStrings),
       "xl/sharedStrings.xml: shared strings of more than 10000 bytes of text"},
      {"a zip bomb", WithSheet(head + std::string(2 << 20, ' ') + "</sheetData></worksheet>"),
       "xl/worksheets/sheet1.xml is larger than 1 MiB uncompressed (a zip bomb?)"},
      {"a zip bomb that understates its size",
       Understated(WithSheet(head + std::string(1 << 19, ' ') + "</sheetData></worksheet>")),
       "xl/worksheets/sheet1.xml inflates to more than its 100 bytes (a zip bomb?)"},
      {"an endless tag",
       WithSheet(head + "<row r=\"1\" x=\"" + std::string(100000, 'a') + "\"/></sheetData></worksheet>"),
       "xl/worksheets/sheet1.xml: a tag or comment longer than 4096 bytes"},
      {"an endless comment",
       WithSheet(head + "<!--" + std::string(100000, '>') + "--></sheetData></worksheet>"),
       "xl/worksheets/sheet1.xml: a tag or comment longer than 4096 bytes"},
      {"elements nested too deep", WithSheet(deep),
       "xl/worksheets/sheet1.xml: elements nested deeper than 64"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.bytes, "", small).error, c.error) << c.what;
  // Data that do not inflate, or fail their check sum.
  EXPECT_NE(ReadAll(Damaged(), "", small).error, "");
  // Only the start is compared, as the rest depends on whether inflating or the check sum fails
  // first; rfind from position 0 finds the text nowhere but at the start.
  EXPECT_EQ(ReadAll(Damaged(), "", small).error.rfind("xl/worksheets/sheet1.xml", 0), 0u)
      << ReadAll(Damaged()).error;
}

TEST(Xlsx, AWorkbookFromAPipeOrAFile) {
  zebri::testing::TempDir dir;
  const std::string book = Workbook("<row><c><v>1</v></c></row>");
  dir.write("a.xlsx", book);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Nobody reads the pipe yet, so the whole workbook must fit into its buffer, or this write would
  // block. The write end is then closed, which lets the reader see the end of the data.
  ASSERT_EQ(::write(fds[1], book.data(), book.size()), static_cast<ssize_t>(book.size()));
  ::close(fds[1]);
  for (const bool pipe : {false, true}) {
    const int fd = pipe ? fds[0] : ::open((dir.path() / "a.xlsx").c_str(), O_RDONLY);
    XlsxReader reader;
    // The descriptor is closed before the first row is asked for, so open must already have read
    // what next needs. A pipe cannot seek, so this also shows that open gets by without it.
    ASSERT_TRUE(reader.open(fd, "")) << reader.error();
    ::close(fd);
    XlsxRow row;
    ASSERT_TRUE(reader.next(row));
    EXPECT_EQ(Cells(row), "N:1");
    EXPECT_FALSE(reader.next(row));
    EXPECT_EQ(reader.error(), "");
  }
}

// lohn93 on a workbook written to a file: CSV out, the messages, the status.
BatchRun RunOnWorkbook(const std::string& book, BatchOptions options = {}) {
  zebri::testing::TempDir dir;
  dir.write("cases.xlsx", book);
  const int fd = ::open((dir.path() / "cases.xlsx").c_str(), O_RDONLY);
  // The name serves the messages only; the data come from the descriptor.
  options.inputName = "cases.xlsx";
  options.outputFormat = Format::Csv;
  std::ostringstream out, err;
  BatchRun r;
  r.status = RunBatchOnSheet(fd, "", out, err, options, ExampleRates());
  ::close(fd);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// The text goes in unescaped, so it must already be valid inside XML.
std::string Inline(const std::string& s) { return "<c t=\"inlineStr\"><is><t>" + s + "</t></is></c>"; }

TEST(Xlsx, SheetRowsKeepTheirLinesThroughTheBatch) {
  const std::string header =
      "<row r=\"2\">" + Inline("Name") + Inline("TaxClass") + Inline(" grossWage ") + "</row>";
  // The header stands in row 2, and its names differ from the usual ones in case and in spaces
  // around them. Row 4 has only empty cells and gives no case, and row 6 has a tax class outside 0
  // to 6.
  const std::string rows = header + "<row r=\"3\">" + Inline("Anna") +
                           "<c><v>1</v></c><c><v>3000</v></c></row>" + "<row r=\"4\"><c/><c/></row>" +
                           "<row r=\"6\">" + Inline("Bert") + "<c><v>7</v></c><c><v>3000</v></c></row>" +
                           "<row r=\"7\">" + Inline("Cora") +
                           "<c><v>3</v></c><c><f>B3*1.1</f><v>3300.0000000000005</v></c></row>";
  const BatchRun r = RunOnWorkbook(Workbook(rows));
  EXPECT_EQ(r.status, kExitRowsRejected);
  EXPECT_EQ(r.err, "lohn93: cases.xlsx: line 6: TaxClass: 7 is not one of 0, 1, 2, 3, 4, 5, 6\n");
  const std::vector<CsvRow> out = ReadCsvOutput(r.out);
  // The refused case has its own output row, and the case after it is still computed.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].at("line") + out[0].at("Name") + out[0].at("status"), "3Annaok");
  EXPECT_EQ(out[1].at("line") + out[1].at("Name") + out[1].at("status"), "6Bertrefused");
  EXPECT_EQ(out[2].at("line") + out[2].at("Name"), "7Cora");
  EXPECT_EQ(out[0].at("netWage"), "1953.27");

  // A workbook that breaks off: the rows before it are written, then the reason, status 2.
  const BatchRun broken = RunOnWorkbook(
      WithSheet(std::string("<worksheet xmlns=\"") + kMain + "\"><sheetData>" + header + "<row r=\"3\">" +
                Inline("Anna") + "<c><v>1</v></c><c><v>3000</v></c></row><row><c>"));
  // The sheet ends in the middle of its second data row, after Anna's row was complete, so one
  // result is written before the failure ends the run.
  EXPECT_EQ(broken.status, kExitUnreadable);
  EXPECT_NE(broken.err.find("lohn93: cases.xlsx: xl/worksheets/sheet1.xml: not well-formed XML"),
            std::string::npos)
      << broken.err;
  EXPECT_EQ(ReadCsvOutput(broken.out).size(), 1u);
  const BatchRun none = RunOnWorkbook("id,taxClass\n");
  EXPECT_EQ(none.status, kExitUnreadable);
  EXPECT_EQ(none.err, "lohn93: cases.xlsx: not an .xlsx workbook (no zip archive, or a damaged one)\n");
}

// The workbook of results for CSV cases.
std::string WorkbookOfResults(const std::string& csv, int jobs) {
  zebri::testing::TempDir dir;
  XlsxWriter writer;
  // The checks here are EXPECT and not ASSERT, because ASSERT returns without a value and this
  // function returns a string.
  EXPECT_TRUE(writer.open());
  // The batch writes to this stream, which passes its bytes to the writer, so the writer must be
  // open before and closed only after the run.
  XlsxOutStream out(writer);
  std::istringstream in(csv);
  std::ostringstream err;
  BatchOptions options;
  options.jobs = jobs;
  options.outputFormat = Format::Xlsx;
  EXPECT_EQ(RunBatch(in, out, err, options, ExampleRates()), kExitOk) << err.str();
  const int fd = ::open((dir.path() / "out.xlsx").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_TRUE(writer.close(fd)) << writer.error();
  ::close(fd);
  return dir.read("out.xlsx");
}

// Equal bytes need the same order of rows however the jobs finish, and nothing in the archive that
// differs between runs, such as the time of writing.
TEST(Xlsx, TheWorkbookIsTheSameForAnyNumberOfJobs) {
  std::string csv = "id,taxClass,grossWage,childAllowances\n";
  for (int i = 0; i < 20000; ++i)
    csv += fmt::format("E{},{},{}.{:02},{}\n", i, i % 7, 500 + i % 9000, i % 100, i % 3);
  const std::string one = WorkbookOfResults(csv, 1);
  EXPECT_EQ(WorkbookOfResults(csv, 4), one);
  const Read r = ReadAll(one);
  ASSERT_EQ(r.rows.size(), 20001u);
  EXPECT_EQ(r.rows.back().line, 20001);
}

// The built lohn93 in a folder of its own.
int Lohn93(const zebri::testing::TempDir& dir, const std::string& arguments) {
  // The arguments are not quoted, so a test can add pipes and redirections of its own. The
  // redirections at the end bind to the last command: after a pipe to cat, out.txt holds what cat
  // passed on. The variable must be set, as a null pointer cannot be appended; the test checks
  // that first.
  const std::string command = "cd '" + dir.path().string() + "' && '" + std::getenv("ZEBRI_BINARY_DIR") +
                              "/dist/lohn93' --quiet " + arguments + " >out.txt 2>err.txt";
  const int raw = std::system(command.c_str());
  // A shell that did not exit normally gives -1, which matches no expected status.
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(Xlsx, TheProgramReadsAndWritesWorkbooks) {
  if (!std::getenv("ZEBRI_BINARY_DIR")) GTEST_SKIP() << "ZEBRI_BINARY_DIR is not set";
  zebri::testing::TempDir dir;
  dir.write("Stamm.dat", zebri::testing::kExampleStammDat);
  dir.write("cases.xlsx", Workbook("<row>" + Inline("taxClass") + Inline("grossWage") +
                                   "</row><row><c><v>1</v></c><c><v>3000</v></c></row>"));
  dir.write("zip-named-csv", dir.read("cases.xlsx"));  // known by its first bytes
  dir.write("broken.xlsx", "taxClass,grossWage\n1,3000\n");
  // A workbook in gives a workbook out, to a file or a pipe.
  ASSERT_EQ(Lohn93(dir, "-o results.xlsx cases.xlsx"), 0) << dir.read("err.txt");
  ASSERT_EQ(Lohn93(dir, "zip-named-csv | cat"), 0) << dir.read("err.txt");
  // The run without -o writes to standard output, and the bytes must equal those of the file.
  EXPECT_EQ(dir.read("out.txt"), dir.read("results.xlsx"));
  const Read r = ReadAll(dir.read("results.xlsx"));
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[1].cells.at(0).text + r.rows[1].cells.at(1).text, "2ok");
  // From standard input, a file or a pipe, CSV out.
  ASSERT_EQ(Lohn93(dir, "--output-format csv - <cases.xlsx"), 0) << dir.read("err.txt");
  // Skips the header line and compares 14 characters from the line break on: the line number, the
  // status and the first amount.
  EXPECT_EQ(dir.read("out.txt").substr(dir.read("out.txt").find('\n')).substr(0, 14), "\n2,ok,36019.99")
      << dir.read("out.txt");
  // The shell runs two commands in turn. The first reads a workbook from a file on standard input
  // and drops its output; the status and out.txt belong to the second, which reads from a pipe.
  ASSERT_EQ(Lohn93(dir, "--format xlsx --output-format csv - <results.xlsx >/dev/null; cat cases.xlsx | '" +
                            std::string(std::getenv("ZEBRI_BINARY_DIR")) +
                            "/dist/lohn93' --quiet --format xlsx --output-format csv -"),
            0)
      << dir.read("err.txt");
  EXPECT_EQ(dir.read("out.txt").substr(dir.read("out.txt").find('\n')).substr(0, 14), "\n2,ok,36019.99")
      << dir.read("out.txt");
  // A file that is no workbook: the reason, status 2, and the old results stay.
  EXPECT_EQ(Lohn93(dir, "-o results.xlsx --format xlsx broken.xlsx"), 2);
  EXPECT_EQ(dir.read("err.txt"),
            "lohn93: broken.xlsx: not an .xlsx workbook (no zip archive, or a damaged one)\n");
  // Still the header and one case, so the failed run has not replaced the earlier file.
  EXPECT_EQ(ReadAll(dir.read("results.xlsx")).rows.size(), 2u);
  EXPECT_EQ(Lohn93(dir, "--sheet Mai -o x.csv cases.xlsx"), 2);
  EXPECT_EQ(dir.read("err.txt"),
            "lohn93: cases.xlsx: the workbook has no sheet \"Mai\" (its sheets: \"Tabelle1\")\n");
}

// The part of an archive, inflated.
std::string PartOf(const std::string& book, const char* name) {
  zip_error_t e;
  zip_error_init(&e);
  // The buffer is not copied, so book must outlive the archive, which it does as the caller's
  // string.
  zip_source_t* s = zip_source_buffer_create(book.data(), book.size(), 0, &e);
  zip_t* z = zip_open_from_source(s, ZIP_RDONLY, &e);
  std::string out;
  // An archive that does not open or lacks the part gives an empty string, so a search in the
  // result fails the test.
  if (zip_file_t* f = z ? zip_fopen(z, name, 0) : nullptr) {
    char buf[65536];
    for (zip_int64_t n; (n = zip_fread(f, buf, sizeof buf)) > 0;)
      out.append(buf, static_cast<std::size_t>(n));
    zip_fclose(f);
  }
  // Closes the archive without writing anything and releases its source as well, so s is not freed
  // separately.
  if (z) zip_discard(z);
  zip_error_fini(&e);
  return out;
}

TEST(Xlsx, WrittenRowsReadBack) {
  zebri::testing::TempDir dir;
  std::string cells;
  AppendXlsxText(cells, "id");
  AppendXlsxText(cells, "L\xC3\xB6hne");
  AppendXlsxText(cells, "trials");
  AppendXlsxRowEnd(cells);
  AppendXlsxText(cells, "A 1");
  AppendXlsxAmount(cells, 1953.27);
  AppendXlsxInteger(cells, 7);
  AppendXlsxRowEnd(cells);
  // Three hard cases in one text: a byte that is not valid UTF-8, a control character that XML 1.0
  // cannot hold, and text that looks like the file format's own escape for the letter A. The first
  // comes back as U+FFFD, the other two exactly as given.
  AppendXlsxText(cells, "bad \xFF byte <&> \x01 _x0041_");
  AppendXlsxAmountText(cells, "-1234567.50");
  AppendXlsxEmpty(cells);
  AppendXlsxRowEnd(cells);
  // A cell holds at most 32767 characters, so this text must come back cut to that length.
  AppendXlsxText(cells, std::string(40000, 'y'));
  AppendXlsxRowEnd(cells);
  XlsxWriter writer;
  ASSERT_TRUE(writer.open());
  // Any split of the bytes gives the same cells.
  for (std::size_t i = 0; i < cells.size(); i += 3)
    ASSERT_TRUE(writer.write(std::string_view(cells).substr(i, 3)));
  const int fd = ::open((dir.path() / "out.xlsx").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_TRUE(writer.close(fd)) << writer.error();
  ::close(fd);
  const std::string book = dir.read("out.xlsx");
  const Read r = ReadAll(book);
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.rows.size(), 4u);
  EXPECT_EQ(Cells(r.rows[0]), "T:id|T:L\xC3\xB6hne|T:trials");
  EXPECT_EQ(Cells(r.rows[1]), "T:A 1|N:1953.27|N:7");
  // The amount given as text is read back as a number and loses its last zero, and the empty cell
  // at the end of the row leaves no trace.
  EXPECT_EQ(Cells(r.rows[2]), "T:bad \xEF\xBF\xBD byte <&> \x01 _x0041_|N:-1234567.5");
  EXPECT_EQ(r.rows[3].cells.at(0).text, std::string(32767, 'y'));
  // The reader gives values and not appearance, so formats, the bold font, the frozen pane and the
  // column width are looked up in the parts themselves.
  const std::string styles = PartOf(book, "xl/styles.xml");
  EXPECT_NE(styles.find("formatCode=\"#,##0.00\""), std::string::npos) << styles;
  EXPECT_NE(styles.find("<b/>"), std::string::npos);
  const std::string sheet = PartOf(book, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("state=\"frozen\""), std::string::npos) << sheet.substr(0, 800);
  EXPECT_NE(sheet.find("<col min=\"2\" max=\"2\" width=\"15\""), std::string::npos) << sheet.substr(0, 800);
}

}  // namespace
}  // namespace zebri::batch::test
