// Reading rows: start values and copies, refused values with their messages, CSV quoting and
// the errors of a whole input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "batch_fixture.h"

namespace zebri::batch::test {
namespace {

// A row with a few columns and one with every column spelled out at its start value give the
// same amounts; the empty taxable and insurable wages copy the wage before them.
TEST(BatchInput, MissingColumnsTakeTheStartValues) {
  const BatchRun run = RunOn(
      "id,period,periodCount,tableKind,healthFund,pensionInsured,unemploymentInsured,"
      "churchTaxLiable,taxClass,childAllowances,periodAllowance,grossWage,taxableWage,"
      "insurableWage,payoutAdjustment,grossFromNet\n"
      "full,1,0,1,1,1,1,1,1,0,0,3000,3000,3000,0,0\n"
      "copies,,,,,,,,1,,,3000,,,,\n"
      "day0,2,0,,,,,,1,,,500,,,,\n"
      "day1,2,1,,,,,,1,,,500,,,,\n"
      "insurable,,,,,,,,1,,,3000,3000,2000,-50.5,\n");
  EXPECT_EQ(run.status, kExitOk) << run.err;
  std::vector<CsvRow> rows = ReadCsvOutput(run.out);
  ASSERT_EQ(rows.size(), 5u);
  for (CsvRow& r : rows) r.erase("id");
  EXPECT_EQ(rows[0], rows[1]);
  EXPECT_EQ(rows[2], rows[3]);  // a day count of 0 is one day
  EXPECT_EQ(rows[4].at("healthBase"), "2000.00");
  EXPECT_EQ(rows[4].at("wageTax"), "441.50");
  EXPECT_EQ(std::llround(std::stod(rows[4].at("payout")) * 100),
            std::llround((std::stod(rows[4].at("netWage")) - 50.5) * 100));

  const BatchRun few = RunOn("taxClass,grossWage\n1,3000\n");
  std::vector<CsvRow> fewRows = ReadCsvOutput(few.out);
  ASSERT_EQ(fewRows.size(), 1u);
  EXPECT_EQ(fewRows[0], rows[0]);  // and so do missing columns
}

struct BadCell {
  const char* column;
  const char* value;
  const char* message;
};

// Values the input form refuses, and text where a number belongs.
const BadCell kBadCells[] = {
    {"taxClass", "7", "taxClass: 7 is not one of 0, 1, 2, 3, 4, 5, 6"},
    {"period", "5", "period: 5 is not one of 0, 1, 2, 3, 4"},
    {"tableKind", "0", "tableKind: 0 is not one of 1, 2"},
    {"healthFund", "1.5", "healthFund: 1.5 does not fit the field of 2 places"},
    {"churchTaxLiable", "2",
     "churchTaxLiable: 2 is not yes or no (1/0, ja/nein, j/n, true/false, wahr/falsch)"},
    {"childAllowances", "2.25", "childAllowances: 2.25 is not one of 0 to 12 in steps of 0.5"},
    {"childAllowances", "12.5", "childAllowances: 12.5 is not one of 0 to 12 in steps of 0.5"},
    {"childAllowances", "-1", "childAllowances: -1 is not one of 0 to 12 in steps of 0.5"},
    {"periodCount", "2.5", "periodCount: 2.5 is not a whole number from 0 to 99"},
    {"periodCount", "100",
     "periodCount: 100 has more than 2 places before the point (a minus sign counts as one)"},
    {"grossWage", "12345678",
     "grossWage: 12345678 has more than 7 places before the point (a minus sign counts as one)"},
    {"payoutAdjustment", "-1000000",
     "payoutAdjustment: -1000000 has more than 7 places before the point (a minus sign counts "
     "as one)"},
    {"grossWage", "1.0000000001", "grossWage: 1.0000000001 does not fit the field of 11 places"},
    {"grossWage", "abc", "grossWage: \"abc\" is not a plain decimal number"},
    {"grossWage", "1e3", "grossWage: \"1e3\" is not a plain decimal number"},
    {"grossWage", "\"3,5\"",
     "grossWage: \"3,5\" is not a plain decimal number (a decimal comma needs --decimal-comma)"},
    {"grossWage", "+5", "grossWage: \"+5\" is not a plain decimal number"},
    {"grossWage", "5-", "grossWage: \"5-\" is not a plain decimal number"},
    {"grossWage", "-", "grossWage: \"-\" is not a plain decimal number"},
    {"grossFromNet", "2", "grossFromNet: 2 is not yes or no (1/0, ja/nein, j/n, true/false, wahr/falsch)"},
    {"taxClass", "", "taxClass: missing or empty, and required"},
    {"grossWage", " ", "grossWage: missing or empty, and required"},
    {"id", "\"a\x01\"", "id: \"a\\x01\" holds a control character"},
    {"id", "\"\xC2\x85\"", "id: \"\\xc2\\x85\" holds a control character"},
};

// Rows of id, taxClass 1 and grossWage 3000 with one cell of the row "bad" changed.
std::string RowsWithOneBadCell(const BadCell& c) {
  std::vector<std::string> columns = {"id", "taxClass", "grossWage"};
  if (std::find(columns.begin(), columns.end(), c.column) == columns.end()) columns.push_back(c.column);
  std::string csv;
  for (const char* row : {"", "ok", "bad", "last"}) {
    for (const std::string& column : columns) {
      const std::string id = row;
      std::string cell = !*row                               ? column
                         : column == c.column && id == "bad" ? c.value
                         : column == "id"                    ? id
                         : column == "taxClass"              ? "1"
                         : column == "grossWage"             ? "3000"
                                                             : "";
      csv += (column == columns.front() ? "" : ",") + cell;
    }
    csv += "\n";
  }
  return csv;
}

TEST(BatchInput, RefusedValuesAreReportedAndSkipped) {
  for (const BadCell& c : kBadCells) {
    const BatchRun run = RunOn(RowsWithOneBadCell(c));
    EXPECT_EQ(run.status, kExitRowsRejected) << c.column << "=" << c.value;
    EXPECT_EQ(run.err, std::string("lohn93: standard input: line 3: ") + c.message + "\n");
    const std::vector<CsvRow> rows = ReadCsvOutput(run.out);
    ASSERT_EQ(rows.size(), 2u) << c.column;
    EXPECT_EQ(rows[0].at("id"), "ok");
    EXPECT_EQ(rows[1].at("id"), "last");
  }
}

// Ids go into JSON output too: they must be UTF-8.
TEST(BatchInput, IdsMustBeUtf8) {
  const BatchRun run =
      RunOn("id,taxClass,grossWage\nM\xFCller,1,1\n\xED\xA0\x80,1,1\nab\xC3,1,1\n\xE2\x82\xAC,1,1\n");
  EXPECT_EQ(run.status, kExitRowsRejected);
  EXPECT_EQ(run.err,
            "lohn93: standard input: line 2: id: \"M\\xfcller\" is not valid UTF-8\n"
            "lohn93: standard input: line 3: id: \"\\xed\\xa0\\x80\" is not valid UTF-8\n"
            "lohn93: standard input: line 4: id: \"ab\\xc3\" is not valid UTF-8\n");
  const std::vector<CsvRow> rows = ReadCsvOutput(run.out);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("id"), "\xE2\x82\xAC");
}

// What the form takes at the edges of its fields, written in any plain decimal form.
TEST(BatchInput, ValuesAtTheEdgesOfTheFieldsAreTaken) {
  const BatchRun run = RunOn(
      "grossWage,taxableWage,childAllowances,period,periodCount,taxClass\n"
      "9999999.99,,12,1.0,,6\n"
      "-999999.99,,0.5,04,99,0\n"
      "3000.000000,1.23456789,.5, 1 ,0,0\n");
  EXPECT_EQ(run.status, kExitOk) << run.err;
  EXPECT_EQ(ReadCsvOutput(run.out).size(), 3u);
}

TEST(BatchInput, JsonLinesRowsAreCheckedLikeCells) {
  BatchOptions options;
  options.inputFormat = Format::Jsonl;
  options.skipRefused = true;
  options.strict = true;  // a key that is no field refuses its line, as it always did
  const BatchRun run = RunWith(
      "{\"id\": 17, \"taxClass\": 1, \"grossWage\": 3000.00, \"grossFromNet\": false}\n"
      "\n"
      "{\"id\": \"x\", \"taxClass\": 7, \"colour\": 1}\n"
      "{\"taxClass\": 1, \"taxClass\": 2}\n"
      "{\"grossWage\": true}\n"
      "{\"grossWage\": {\"dm\": 1}}\n"
      "{\"grossWage\": 1e3}\n"
      "[1, 2]\n"
      "{\"grossWage\": 3000,\n"
      "{\"grossWage\": \"3000\", \"grossFromNet\": true, \"taxClass\": 1, \"period\": null}\n"
      "{\"grossWage\": 3000}\n"
      "{\"taxClass\": 1, \"grossWage\": 3000} {}\n"
      "{\"taxClass\": 1, \"grossWage\": 03000}\n",
      options);
  EXPECT_EQ(run.status, kExitRowsRejected);
  const std::string err = run.err;
  EXPECT_NE(err.find("lohn93: standard input: line 3: colour: unknown field\n"), std::string::npos) << err;
  EXPECT_NE(err.find("lohn93: standard input: line 3: taxClass: 7 is not one of 0, 1, 2, 3, 4, 5, 6\n"),
            std::string::npos);
  EXPECT_NE(err.find("lohn93: standard input: line 4: taxClass: given twice\n"), std::string::npos);
  EXPECT_NE(err.find("lohn93: standard input: line 5: grossWage: true is not a number\n"), std::string::npos);
  EXPECT_NE(err.find("lohn93: standard input: line 6: grossWage: an object or array is not a number\n"),
            std::string::npos);
  EXPECT_NE(err.find("lohn93: standard input: line 7: grossWage: \"1e3\" is not a plain decimal number\n"),
            std::string::npos);
  EXPECT_NE(err.find("lohn93: standard input: line 8: a line must hold one JSON object\n"),
            std::string::npos);
  EXPECT_NE(err.find("lohn93: standard input: line 9: not valid JSON: "), std::string::npos);
  EXPECT_NE(err.find("lohn93: standard input: line 11: taxClass: missing or empty, and required\n"),
            std::string::npos);
  EXPECT_NE(err.find("lohn93: standard input: line 12: not valid JSON: "), std::string::npos);
  EXPECT_NE(err.find("lohn93: standard input: line 13: not valid JSON: "), std::string::npos);
  // Two rows computed: the number id is written back as a number.
  std::istringstream out(run.out);
  std::string first, second, more;
  std::getline(out, first);
  std::getline(out, second);
  EXPECT_FALSE(std::getline(out, more));
  EXPECT_EQ(first.rfind("{\"id\":17,\"annualTaxWage\":36019.99,", 0), 0u) << first;
  EXPECT_NE(first.find("\"wageTax\":441.50,"), std::string::npos);
  EXPECT_EQ(first.find("trials"), std::string::npos);
  EXPECT_NE(second.find("\"trials\":"), std::string::npos) << second;
  EXPECT_EQ(second.find("\"id\""), std::string::npos);
}

// Quoted ids with commas and quotes, CRLF line ends and a byte order mark; line numbers count
// physical lines, also those inside a quoted field (an id with a line end is refused).
TEST(BatchInput, CsvQuoting) {
  const BatchRun run = RunOn(
      "\xEF\xBB\xBFid,taxClass,grossWage\r\n"
      "\"M\xC3\xBCller, Hans \"\"Hansi\"\"\",1,3000\r\n"
      "\"two\r\nlines\",1,3000\r\n"
      "\r\n"
      " plain ,7,3000\r\n"
      "\" blank\",1,\"3000\"\r\n");
  EXPECT_EQ(run.status, kExitRowsRejected);
  EXPECT_EQ(run.err,
            "lohn93: standard input: line 3: id: \"two\\x0d\\x0alines\" holds a control character\n"
            "lohn93: standard input: line 6: taxClass: 7 is not one of 0, 1, 2, 3, 4, 5, 6\n");
  const std::vector<std::string> lines = [&] {
    std::vector<std::string> v;
    std::istringstream is(run.out);
    for (std::string l; std::getline(is, l);) v.push_back(l);
    return v;
  }();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("id,annualTaxWage,", 0), 0u);
  EXPECT_EQ(lines[1].rfind("\"M\xC3\xBCller, Hans \"\"Hansi\"\"\",36019.99,", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("\" blank\",36019.99,", 0), 0u);
}

// Faulty quoting refuses its row; reading goes on with the next line.
TEST(BatchInput, FaultyQuotingRefusesTheRow) {
  const BatchRun run = RunOn("id,taxClass,grossWage\na\"b,1,3000\n\"c\"x,1,3000\nd,1,3000\n\"open,1,3000\n");
  EXPECT_EQ(run.status, kExitRowsRejected);
  const std::string quoting =
      ": faulty quoting (a quote inside an unquoted field, text after a closing quote, or a "
      "quote that is never closed)\n";
  EXPECT_EQ(run.err, "lohn93: standard input: line 2" + quoting + "lohn93: standard input: line 3" + quoting +
                         "lohn93: standard input: line 5" + quoting);
  const std::vector<CsvRow> rows = ReadCsvOutput(run.out);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("id"), "d");
}

TEST(BatchInput, RowsWithTooFewOrTooManyFields) {
  const BatchRun run = RunOn("id,taxClass,grossWage\na\nb,1,2,3\nc,1,3000\n");
  EXPECT_EQ(run.status, kExitRowsRejected);
  EXPECT_EQ(
      run.err,
      "lohn93: standard input: line 2: 1 fields where the header has 3\nlohn93: standard input: line 3: 4 fields where the header has 3\n");
  EXPECT_EQ(ReadCsvOutput(run.out).size(), 1u);
}

// Errors of the whole input: nothing is computed.
TEST(BatchInput, FaultyHeadersRefuseTheInput) {
  struct Case {
    const char* input;
    const char* err;
  };
  // clang-format off
  const Case cases[] = {
      {"id,grossWage,colour\n1,3000,red\n", "lohn93: standard input: line 1: unknown column \"colour\"\n"},
      {"grossWage,grossWage\n1,2\n", "lohn93: standard input: line 1: column \"grossWage\" given twice\n"},
      {"\"grossWage\"x\n", "lohn93: standard input: line 1: faulty quoting in the header row\n"},
      {"", "lohn93: standard input: line 1: the header row is missing\n"},
  };
  // clang-format on
  BatchOptions options;
  options.inputFormat = Format::Csv;
  options.strict = true;  // an unknown column refuses the input as it always did
  for (const Case& c : cases) {
    const BatchRun run = RunWith(c.input, options);
    EXPECT_EQ(run.status, kExitUnreadable) << c.input;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
}

// Without --format the first character decides; the output keeps the input's format.
TEST(BatchInput, FormatOfInputWithoutName) {
  const std::string jsonl = "{\"taxClass\": 1, \"grossWage\": 1}\n";
  EXPECT_EQ(RunOn("\n\n" + jsonl).out.rfind("{\"annualTaxWage\"", 0), 0u);
  EXPECT_EQ(RunOn("taxClass,grossWage\n1,1\n").out.rfind("annualTaxWage,", 0), 0u);
  // JSON Lines written as CSV always carry the id column.
  EXPECT_EQ(RunOn(jsonl, std::nullopt, Format::Csv).out.rfind("id,annual", 0), 0u);
  EXPECT_EQ(FormatOfName("cases.CSV"), Format::Csv);
  EXPECT_EQ(FormatOfName("a.ndjson"), Format::Jsonl);
  EXPECT_EQ(FormatOfName("a.jsonl"), Format::Jsonl);
  EXPECT_EQ(FormatOfName("a.txt"), std::nullopt);
}

// A German spreadsheet's CSV: ';' between the fields and decimal commas, in and out; the
// amounts are those of the plain run.
TEST(BatchInput, SemicolonsAndDecimalCommas) {
  const std::string plain =
      "id,taxClass,grossWage,childAllowances,grossFromNet\n"
      "a,1,3000.50,0.5,0\n"
      "b,3,4000,2,0\n"
      "n,1,1953.27,0,1\n";
  std::string german = plain;
  for (char& c : german) c = c == ',' ? ';' : c == '.' ? ',' : c;
  BatchOptions options;
  options.skipRefused = true;
  const BatchRun reference = RunWith(plain, options);
  ASSERT_EQ(reference.status, kExitOk) << reference.err;
  options.decimalComma = true;
  const BatchRun run = RunWith(german, options);  // ';' found in the header
  EXPECT_EQ(run.status, kExitOk) << run.err;
  std::string back = run.out;
  for (char& c : back) c = c == ',' ? '.' : c == ';' ? ',' : c;
  EXPECT_EQ(back, reference.out);
  EXPECT_NE(run.out.find(";1953,27;"), std::string::npos);

  // A tab as the delimiter; decimal commas in comma-separated output are quoted.
  std::string tabbed = german;
  for (char& c : tabbed) c = c == ';' ? '\t' : c;
  const std::string tabbedOut = [&] {
    std::string t = run.out;
    for (char& c : t) c = c == ';' ? '\t' : c;
    return t;
  }();
  EXPECT_EQ(RunWith(tabbed, options).out, tabbedOut);  // found in the header
  options.delimiter = '\t';
  EXPECT_EQ(RunWith(tabbed, options).out, tabbedOut);
  // Texts holding the delimiter are quoted.
  options.delimiter = 0;
  const std::string texts = RunWith("id;taxClass;grossWage\n\"b;c\";1;1\nd,e;1;1\n", options).out;
  EXPECT_NE(texts.find("\n\"b;c\";55,99;"), std::string::npos) << texts;
  EXPECT_NE(texts.find("\nd,e;55,99;"), std::string::npos);
  options.delimiter = ',';
  const std::string quoted = RunWith("taxClass,grossWage\n1,\"3000,5\"\n", options).out;
  EXPECT_NE(quoted.find("\n\"36019,99\",\"2000,00\","), std::string::npos) << quoted;

  // Each mark without its option is refused, with a hint.
  options = BatchOptions{};
  options.decimalComma = false;  // --decimal-point: ';' no longer implies the comma
  EXPECT_EQ(
      RunWith("taxClass;grossWage\n1;3000,5\n", options).err,
      "lohn93: standard input: line 2: grossWage: \"3000,5\" is not a plain decimal number (a decimal comma needs "
      "--decimal-comma)\n");
  options.decimalComma = true;
  EXPECT_EQ(
      RunWith("taxClass;grossWage\n1;3000.5\n", options).err,
      "lohn93: standard input: line 2: grossWage: \"3000.5\" is not a plain decimal number (with --decimal-comma the "
      "decimal mark is a comma)\n");
  // JSON numbers keep their point.
  EXPECT_EQ(
      RunWith("{\"taxClass\": 1, \"grossWage\": 3000.5, \"periodAllowance\": \"0,5\"}\n", options).status,
      kExitOk);
}

// Bytes of the input that are not printable UTF-8 never reach the terminal through a message.
TEST(BatchInput, MessagesShowUnprintableBytesEscaped) {
  struct Case {
    const char* cell;
    const char* shown;
  };
  // clang-format off
  const Case cases[] = {
      {"\x1b[31m",     "\\x1b[31m"},              // C0
      {"\x9b" "31m",   "\\x9b31m"},               // a lone C1 byte: no UTF-8
      {"\xC2\x9b" "1", "\\xc2\\x9b1"},          // C1 as UTF-8
      {"\x7f\xC3",     "\\x7f\\xc3"},           // DEL, a cut sequence
      {"\xC3\xBC",     "\xC3\xBC"},              // printable: kept
      {"\xE2\x80\xAF" "1234567890123456789012345678901234567\xC3\xBC",
       "\xE2\x80\xAF" "1234567890123456789012345678901234567..."},  // cut before a character
  };
  // clang-format on
  for (const Case& c : cases) {
    const BatchRun run = RunOn(std::string("taxClass,grossWage\n1,\"") + c.cell + "\"\n");
    EXPECT_EQ(run.err, std::string("lohn93: standard input: line 2: grossWage: \"") + c.shown +
                           "\" is not a plain decimal number\n");
  }
}

}  // namespace
}  // namespace zebri::batch::test
