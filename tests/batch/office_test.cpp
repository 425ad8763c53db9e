// lohn93 and a real spreadsheet program: LibreOffice (headless) writes a German .xlsx and a ';'
// CSV of the same cases, lohn93 reads both, and the workbooks it writes open in LibreOffice with
// every amount a number equal to the calculator's.
#include <expat.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include <fmt/format.h>

#include "batch_fixture.h"

namespace zebri::batch::test {
namespace {

using zebri::testing::kExampleStammDat;
using zebri::testing::TempDir;

int Shell(const TempDir& dir, const std::string& command) {
  const int raw = std::system(("cd '" + dir.path().string() + "' && " + command).c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// soffice with a profile of its own in the folder, so that tests may run side by side.
std::string Office(const TempDir& dir, const std::string& arguments) {
  return "soffice -env:UserInstallation=file://" + (dir.path() / "profile").string() +
         " --headless --norestore " + arguments + " >office.txt 2>&1";
}

// A German sheet: umlauts, columns of its own, an empty row, amounts with thousands separators.
const char* const kSheet = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:styles><style:default-style style:family="table-cell"><style:text-properties fo:language="de" fo:country="DE"/></style:default-style></office:styles>
<office:automatic-styles>
 <number:number-style style:name="N1" number:language="de" number:country="DE"><number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:number-style>
 <style:style style:name="ce1" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N1"/>
</office:automatic-styles>
<office:body><office:spreadsheet><table:table table:name="Löhne">
<table:table-row>%HEADER%</table:table-row>
%ROWS%
</table:table></office:spreadsheet></office:body></office:document>
)";

struct Case {
  const char* name;
  int taxClass;
  double gross;
  const char* department;
};

const Case kCases[] = {
    {"Jürgen Müller", 1, 3000, "Lager"},
    {"Grete Weiß", 3, 1234.5, "Büro"},
    {"Özlem Çelik", 4, 12345.67, "Außendienst"},
    {"Ärger Äß", 5, 999.99, "Küche"},
};

std::string TextCell(const std::string& s) {
  return "<table:table-cell office:value-type=\"string\"><text:p>" + s + "</text:p></table:table-cell>";
}

std::string NumberCell(double v, const std::string& shown, bool grouped) {
  return std::string("<table:table-cell") + (grouped ? " table:style-name=\"ce1\"" : "") +
         " office:value-type=\"float\" office:value=\"" + fmt::format("{}", v) + "\"><text:p>" + shown +
         "</text:p></table:table-cell>";
}

std::string FlatSheet() {
  std::string header, rows;
  for (const char* h : {"Name", "taxClass", "grossWage", "Abteilung"}) header += TextCell(h);
  bool first = true;
  for (const Case& c : kCases) {
    rows += "<table:table-row>" + TextCell(c.name) +
            NumberCell(c.taxClass, std::to_string(c.taxClass), false) + NumberCell(c.gross, "", true) +
            TextCell(c.department) + "</table:table-row>\n";
    if (first)
      rows += "<table:table-row><table:table-cell table:number-columns-repeated=\"4\"/></table:table-row>\n";
    first = false;
  }
  std::string s = kSheet;
  s.replace(s.find("%HEADER%"), 8, header);
  s.replace(s.find("%ROWS%"), 6, rows);
  return s;
}

// The same cases as a plain CSV on the same lines, what lohn93 computes the expected values from.
std::string PlainCsv() {
  std::string s = "Name,taxClass,grossWage,Abteilung\n";
  for (const Case& c : kCases) {
    s += fmt::format("{},{},{},{}\n", c.name, c.taxClass, c.gross, c.department);
    if (c.name == kCases[0].name) s += ",,,\n";  // the empty row of the sheet
  }
  return s;
}

// A cell of a flat OpenDocument sheet: its type ("float", "string", empty) and value or text.
struct OdsCell {
  std::string type, value, text;
};
using OdsRows = std::vector<std::vector<OdsCell>>;

struct OdsReader {
  OdsRows rows;
  bool inText = false;
  int repeated = 1;

  static std::string_view Local(const char* name) {
    const std::string_view s(name);
    return s.substr(s.rfind(' ') == std::string_view::npos ? 0 : s.rfind(' ') + 1);
  }
  static void XMLCALL Start(void* self, const char* name, const char** attrs) {
    auto* r = static_cast<OdsReader*>(self);
    const std::string_view n = Local(name);
    if (n == "table-row") r->rows.emplace_back();
    if ((n == "table-cell" || n == "covered-table-cell") && !r->rows.empty()) {
      OdsCell cell;
      int repeat = 1;
      for (; *attrs; attrs += 2) {
        const std::string_view a = Local(attrs[0]);
        if (a == "value-type") cell.type = attrs[1];
        if (a == "value") cell.value = attrs[1];
        if (a == "number-columns-repeated") repeat = std::min(std::atoi(attrs[1]), 64);
      }
      for (int i = 0; i < repeat; ++i) r->rows.back().push_back(cell);
    }
    if (n == "p") r->inText = true;
  }
  static void XMLCALL End(void* self, const char* name) {
    if (Local(name) == "p") static_cast<OdsReader*>(self)->inText = false;
  }
  static void XMLCALL Text(void* self, const char* s, int len) {
    auto* r = static_cast<OdsReader*>(self);
    if (r->inText && !r->rows.empty() && !r->rows.back().empty()) r->rows.back().back().text.append(s, len);
  }
};

OdsRows ReadFods(const std::string& xml) {
  OdsReader reader;
  XML_Parser p = XML_ParserCreateNS(nullptr, ' ');
  XML_SetUserData(p, &reader);
  XML_SetElementHandler(p, OdsReader::Start, OdsReader::End);
  XML_SetCharacterDataHandler(p, OdsReader::Text);
  const bool ok = XML_Parse(p, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(p);
  EXPECT_TRUE(ok) << "the converted sheet is no XML";
  // Rows without a cell of value (the empty ones LibreOffice keeps at the end) are left out.
  std::erase_if(reader.rows, [](const std::vector<OdsCell>& row) {
    return std::all_of(row.begin(), row.end(),
                       [](const OdsCell& c) { return c.type.empty() && c.text.empty(); });
  });
  return reader.rows;
}

// Every cell of the sheet against lohn93's CSV output of the same cases: an amount is a number
// cell of the very value the calculator wrote, a text a text cell.
void ExpectSheetOf(const OdsRows& sheet, const std::string& csv, const char* what) {
  std::istringstream lines(csv);
  std::string line;
  std::vector<std::vector<std::string>> expected;
  while (std::getline(lines, line)) expected.push_back(SplitCsvLine(line));
  ASSERT_EQ(sheet.size(), expected.size()) << what;
  int amounts = 0;
  for (std::size_t r = 0; r < expected.size(); ++r) {
    for (std::size_t c = 0; c < expected[r].size(); ++c) {
      const std::string& want = expected[r][c];
      const OdsCell cell = c < sheet[r].size() ? sheet[r][c] : OdsCell{};
      const std::string where = fmt::format("{}: row {}, column {} ({})", what, r + 1, c + 1, expected[0][c]);
      char* end = nullptr;
      const double number = std::strtod(want.c_str(), &end);
      if (want.empty()) {
        EXPECT_EQ(cell.type, "") << where;
      } else if (r > 0 && end && *end == '\0') {
        EXPECT_EQ(cell.type, "float") << where;
        EXPECT_EQ(std::strtod(cell.value.c_str(), nullptr), number)
            << where << ": " << cell.value << " for " << want;
        if (want.find('.') != std::string::npos) ++amounts;
      } else {
        EXPECT_EQ(cell.type, "string") << where;
        EXPECT_EQ(cell.text, want) << where;
      }
    }
  }
  EXPECT_GT(amounts, 4 * 20) << what;
}

TEST(BatchOffice, RoundTripThroughLibreOffice) {
  const char* binaryDir = std::getenv("ZEBRI_BINARY_DIR");
  if (!binaryDir) GTEST_SKIP() << "ZEBRI_BINARY_DIR is not set";
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "soffice is not installed";
  TempDir dir;
  dir.write("Stamm.dat", kExampleStammDat);
  dir.write("cases.fods", FlatSheet());
  dir.write("plain.csv", PlainCsv());
  const std::string lohn93 = "'" + std::string(binaryDir) + "/dist/lohn93' --quiet ";

  // LibreOffice writes the sheet as .xlsx and as a ';' CSV, German, amounts as shown (3.000,00).
  ASSERT_EQ(Shell(dir, Office(dir, "--convert-to xlsx cases.fods")), 0) << dir.read("office.txt");
  ASSERT_EQ(
      Shell(dir, Office(dir,
                        "--convert-to 'csv:Text - txt - csv (StarCalc):59,34,76,1,,1031,false,true,true' "
                        "cases.fods")),
      0)
      << dir.read("office.txt");
  const std::string germanCsv = dir.read("cases.csv");
  ASSERT_NE(germanCsv.find("J\xC3\xBCrgen M\xC3\xBCller;1;3.000,00;Lager"), std::string::npos) << germanCsv;
  ASSERT_NE(germanCsv.find("\n;;;\n"), std::string::npos) << germanCsv;

  // What the calculator gives for the cases, from a plain CSV.
  ASSERT_EQ(Shell(dir, lohn93 + "plain.csv >expected.csv 2>expected.txt"), 0) << dir.read("expected.txt");
  const std::string expected = dir.read("expected.csv");

  // lohn93 reads both files; from the .xlsx it writes the same CSV as from the plain one.
  ASSERT_EQ(Shell(dir, lohn93 + "--output-format csv cases.xlsx >from-xlsx.csv 2>err.txt"), 0)
      << dir.read("err.txt");
  EXPECT_EQ(dir.read("from-xlsx.csv"), expected);
  ASSERT_EQ(Shell(dir, lohn93 + "-o from-xlsx.xlsx cases.xlsx 2>err.txt"), 0) << dir.read("err.txt");
  ASSERT_EQ(Shell(dir, lohn93 + "-o from-csv.xlsx cases.csv 2>err.txt"), 0) << dir.read("err.txt");

  // Its workbooks, opened in LibreOffice: number cells of the calculator's values.
  ASSERT_EQ(Shell(dir, Office(dir, "--convert-to fods --outdir converted from-xlsx.xlsx from-csv.xlsx")), 0)
      << dir.read("office.txt");
  ExpectSheetOf(ReadFods(dir.read("converted/from-xlsx.fods")), expected, "from the .xlsx");
  ExpectSheetOf(ReadFods(dir.read("converted/from-csv.fods")), expected, "from the CSV");
}

}  // namespace
}  // namespace zebri::batch::test
