// One output row per input record: line, status and message columns, copied columns, header
// names in any spelling and German, German numbers and yes/no words.
#include <gtest/gtest.h>

#include "batch/row_worker.h"

#include "batch_fixture.h"

namespace zebri::batch::test {
namespace {

// Rows by column name, the delimiter given (quoted fields as the writer writes them).
std::vector<CsvRow> ReadRows(std::string text, char delimiter) {
  if (delimiter != ',') {
    // Swap the two marks so that the fixture's comma reader does the work.
    for (char& c : text) c = c == delimiter ? ',' : c == ',' ? delimiter : c;
  }
  std::vector<CsvRow> rows = ReadCsvOutput(text);
  if (delimiter != ',') {
    std::vector<CsvRow> back;
    for (const CsvRow& r : rows) {
      CsvRow b;
      for (const auto& [name, value] : r) {
        std::string k = name, v = value;
        for (char& c : k) c = c == ',' ? delimiter : c == delimiter ? ',' : c;
        for (char& c : v) c = c == ',' ? delimiter : c == delimiter ? ',' : c;
        b[k] = v;
      }
      back.push_back(b);
    }
    rows = back;
  }
  return rows;
}

std::string HeaderOf(const std::string& out) { return out.substr(0, out.find('\n')); }

TEST(BatchRows, EveryRecordKeepsItsRow) {
  const BatchRun run = RunWith(
      ",,,\n"
      "id,taxClass,grossWage,grossFromNet\n"
      "A,1,3000,0\n"
      "B,7,2000,0\n"
      "\n"
      ",,,\n"
      "C,1,-5,1\n"
      "D,3,4000,0\n",
      BatchOptions{});
  EXPECT_EQ(run.status, kExitRowsRejected);  // unreachable rows count as refused ones
  EXPECT_EQ(run.err,
            "lohn93: standard input: line 4: taxClass: 7 is not one of 0, 1, 2, 3, 4, 5, 6\n"
            "lohn93: standard input: line 7: grossWage: no gross wage gives the net wage -5\n");
  EXPECT_EQ(HeaderOf(run.out).rfind("line,status,id,annualTaxWage,", 0), 0u) << run.out;
  EXPECT_NE(HeaderOf(run.out).find(",netWage,payout,foundGross,trials,reachable,message"), std::string::npos);
  const std::vector<CsvRow> rows = ReadCsvOutput(run.out);
  ASSERT_EQ(rows.size(), 4u);
  const char* lines[] = {"3", "4", "7", "8"};
  const char* statuses[] = {"ok", "refused", "unreachable", "ok"};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].at("line"), lines[i]);
    EXPECT_EQ(rows[i].at("status"), statuses[i]);
  }
  EXPECT_EQ(rows[0].at("netWage"), "1953.27");
  EXPECT_EQ(rows[0].at("message"), "");
  EXPECT_EQ(rows[1].at("id"), "B");
  EXPECT_EQ(rows[1].at("wageTax"), "");
  EXPECT_EQ(rows[1].at("payout"), "");
  EXPECT_EQ(rows[1].at("message"), "taxClass: 7 is not one of 0, 1, 2, 3, 4, 5, 6");
  // No amount of an unreachable search reads like a result; the search itself is shown.
  EXPECT_EQ(rows[2].at("netWage"), "");
  EXPECT_EQ(rows[2].at("foundGross"), "");
  EXPECT_EQ(rows[2].at("reachable"), "0");
  EXPECT_NE(rows[2].at("trials"), "");
  EXPECT_EQ(rows[2].at("message"), "grossWage: no gross wage gives the net wage -5");
  EXPECT_EQ(rows[3].at("wageTax"), "436.16");

  // The same as JSON Lines: null amounts, the message only where there is one.
  BatchOptions json;
  json.outputFormat = Format::Jsonl;
  const BatchRun asJson = RunWith("taxClass,grossWage\n1,3000\n7,2000\n", json);
  const std::string second = asJson.out.substr(asJson.out.find('\n') + 1);
  EXPECT_EQ(asJson.out.rfind("{\"line\":2,\"status\":\"ok\",\"annualTaxWage\":36019.99,", 0), 0u)
      << asJson.out;
  EXPECT_EQ(second.rfind("{\"line\":3,\"status\":\"refused\",\"annualTaxWage\":null,", 0), 0u) << second;
  EXPECT_NE(second.find(",\"payout\":null,\"message\":\"taxClass: 7 is not one of 0, 1, 2, 3, 4, 5, 6\"}\n"),
            std::string::npos);
  EXPECT_EQ(asJson.out.substr(0, asJson.out.find('\n')).find("message"), std::string::npos);
}

// A row the reader cannot take apart keeps its place too; its texts are shown escaped.
TEST(BatchRows, BrokenRecordsKeepTheirRow) {
  const BatchRun run =
      RunWith("id,Name,taxClass,grossWage\na\"b,x,1,1\nok,\xFF,1,1\nlast,y,1,1\n", BatchOptions{});
  EXPECT_EQ(run.status, kExitRowsRejected);
  const std::vector<CsvRow> rows = ReadCsvOutput(run.out);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].at("status"), "refused");
  EXPECT_EQ(rows[0].at("message").rfind("faulty quoting", 0), 0u);
  EXPECT_EQ(rows[1].at("status"), "refused");
  EXPECT_EQ(rows[1].at("Name"), "\\xff");
  EXPECT_EQ(rows[1].at("message"), "Name: \"\\xff\" is not valid UTF-8");
  EXPECT_EQ(rows[2].at("status"), "ok");
}

// --skip-refused: the layout of old, computed rows only.
TEST(BatchRows, SkipRefusedGivesTheOldLayout) {
  BatchOptions options;
  options.skipRefused = true;
  const BatchRun run =
      RunWith("id,taxClass,grossWage,grossFromNet\nA,1,3000,0\nB,7,1,0\nC,1,-5,1\n", options);
  EXPECT_EQ(run.status, kExitRowsRejected);
  EXPECT_EQ(HeaderOf(run.out).rfind("id,annualTaxWage,", 0), 0u);
  EXPECT_EQ(HeaderOf(run.out).substr(HeaderOf(run.out).find(",netWage,")),
            ",netWage,payout,foundGross,trials,reachable");
  const std::vector<CsvRow> rows = ReadCsvOutput(run.out);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("id"), "A");
}

// Columns that are no field are copied through in their place, as they were given.
TEST(BatchRows, OtherColumnsAreCopiedThrough) {
  const BatchRun run = RunWith(
      "Name;id;TaxClass ; GROSSWAGE;Abteilung;\n"
      " Hans ;\" A \";1; 3000 ;\"Lager; Nord\";\n"
      "Eva;B;1;2000;;\n",
      BatchOptions{});
  EXPECT_EQ(run.status, kExitOk) << run.err;
  EXPECT_EQ(HeaderOf(run.out).rfind("line;status;Name;id;Abteilung;annualTaxWage;", 0), 0u) << run.out;
  const std::vector<CsvRow> rows = ReadRows(run.out, ';');
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("Name"), " Hans ");
  EXPECT_EQ(rows[0].at("id"), " A ");
  EXPECT_EQ(rows[0].at("Abteilung"), "Lager; Nord");
  EXPECT_EQ(rows[0].at("netWage"), "1953,27");
  EXPECT_EQ(rows[1].at("Abteilung"), "");
  EXPECT_NE(run.out.find("\n2;ok;\" Hans \";\" A \";\"Lager; Nord\";36019,99;"), std::string::npos)
      << run.out;

  BatchOptions strict;
  strict.strict = true;
  const BatchRun refused = RunWith("id;Name;taxClass;grossWage;\nA;x;1;1;\n", strict);
  EXPECT_EQ(refused.status, kExitUnreadable);
  EXPECT_EQ(refused.err, "lohn93: standard input: line 1: unknown column \"Name\"\n");
  // A copied name goes into the output's header: it must be text.
  const BatchRun notText = RunWith("id;N\xFCme;taxClass;grossWage\nA;x;1;1\n", BatchOptions{});
  EXPECT_EQ(notText.status, kExitUnreadable);
  EXPECT_EQ(notText.err, "lohn93: standard input: line 1: column \"N\\xfcme\" is not valid UTF-8\n");
}

// The form's labels name the fields, in any spelling; the output header follows in German.
TEST(BatchRows, GermanColumnNames) {
  const std::string german =
      "Steuerklasse;BRUTTOLOHN;Kinderfreibeträge;Kirchensteuerpfl.;Steuertabelle;Tage;Krankenkasse\n"
      "1;3000;0;1;1;;1\n"
      "3;4000;2;j;1;;1\n";
  const std::string spelled =
      " steuerklasse ;Bruttolohn;KINDERFREIBETRAEGE;Kirchen steuer pfl;steuertabelle.....;tage;Kranken kasse\n"
      "1;3000;0;1;1;;1\n"
      "3;4000;2;j;1;;1\n";
  const BatchRun run = RunWith(german, BatchOptions{});
  EXPECT_EQ(run.status, kExitOk) << run.err;
  EXPECT_EQ(RunWith(spelled, BatchOptions{}).out, run.out);
  const std::string header = HeaderOf(run.out);
  EXPECT_EQ(header.rfind("Zeile;Status;Jahresarbeitslohn;", 0), 0u) << header;
  EXPECT_NE(header.find(";Lohnsteuer;"), std::string::npos);
  EXPECT_NE(header.find(";NETTOLOHN;AUSZAHLUNG;Bruttoarbeitslohn;Versuche;erreicht;Meldung"),
            std::string::npos);
  const std::vector<CsvRow> rows = ReadRows(run.out, ';');
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("NETTOLOHN"), "1953,27");
  EXPECT_EQ(rows[1].at("Lohnsteuer"), "288,83");

  BatchOptions english;
  english.header = HeaderLanguage::English;
  EXPECT_EQ(HeaderOf(RunWith(german, english).out).rfind("line;status;annualTaxWage;", 0), 0u);
  BatchOptions de;
  de.header = HeaderLanguage::German;
  EXPECT_EQ(HeaderOf(RunWith("taxClass,grossWage\n1,1\n", de).out).rfind("Zeile,Status,", 0), 0u);

  // Messages name the field as the header does.
  EXPECT_EQ(RunWith("Steuerklasse;BRUTTOLOHN\n9;1\n", BatchOptions{}).err,
            "lohn93: standard input: line 2: Steuerklasse: 9 is not one of 0, 1, 2, 3, 4, 5, 6\n");
  // Two names of one field.
  EXPECT_EQ(RunWith("taxClass;Steuerklasse;grossWage\n1;1;1\n", BatchOptions{}).err,
            "lohn93: standard input: line 1: column \"Steuerklasse\" given twice\n");
}

// Keys of a JSON line that are no field go back into its JSON row, in their order after the id.
TEST(BatchRows, JsonKeysAreKept) {
  const std::string input =
      "{\"id\": 1, \"name\": \"M\\u00fcller \\\"Hans\\\"\", \"taxClass\": 1, \"dept\": 7.50, "
      "\"grossWage\": 3000, \"temp\": true, \"note\": null, \"wageTax\": 1}\n"
      "{\"name\": \"Eva\", \"taxClass\": 9, \"grossWage\": 1}\n"
      "{\"name\": {\"first\": \"A\"}, \"taxClass\": 1, \"grossWage\": 1}\n";
  BatchOptions options;
  const BatchRun run = RunWith(input, options);
  EXPECT_EQ(run.status, kExitRowsRejected);
  std::istringstream lines(run.out);
  std::string first, second, third;
  std::getline(lines, first);
  std::getline(lines, second);
  std::getline(lines, third);
  EXPECT_EQ(first.rfind("{\"line\":1,\"status\":\"ok\",\"id\":1,\"name\":\"M\xC3\xBCller \\\"Hans\\\"\","
                        "\"dept\":7.50,\"temp\":true,\"note\":null,\"annualTaxWage\":36019.99,",
                        0),
            0u)
      << first;
  EXPECT_NE(first.find("\"wageTax\":441.50,"), std::string::npos);  // the input's own is left out
  EXPECT_EQ(second.rfind("{\"line\":2,\"status\":\"refused\",\"name\":\"Eva\",\"annualTaxWage\":null,", 0),
            0u)
      << second;
  EXPECT_EQ(third.rfind("{\"line\":3,\"status\":\"refused\",", 0), 0u);
  EXPECT_NE(run.err.find("line 3: name: an object or array is not copied"), std::string::npos) << run.err;
  // CSV has no column for them; --strict refuses them.
  options.outputFormat = Format::Csv;
  EXPECT_EQ(HeaderOf(RunWith(input, options).out).rfind("line,status,id,annualTaxWage,", 0), 0u);
  options.strict = true;
  EXPECT_NE(RunWith(input, options).err.find("line 1: name: unknown field"), std::string::npos);
}

// NETTOLOHN is the form's wage field in net-to-gross mode; beside a gross wage it is a text.
TEST(BatchRows, NetWageColumn) {
  const BatchRun net = RunWith("Steuerklasse;NETTOLOHN\n1;1953,27\n", BatchOptions{});
  EXPECT_EQ(net.status, kExitOk) << net.err;
  const std::vector<CsvRow> rows = ReadRows(net.out, ';');
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("Bruttoarbeitslohn"), "2999,99");
  const BatchRun both = RunWith("Steuerklasse;Bruttolohn;Nettolohn\n1;3000;1900\n", BatchOptions{});
  EXPECT_EQ(both.status, kExitOk) << both.err;
  const std::vector<CsvRow> kept = ReadRows(both.out, ';');
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].at("Nettolohn"), "1900");  // the copied column; the computed one is NETTOLOHN
  EXPECT_EQ(kept[0].at("NETTOLOHN"), "1953,27");
}

// With ';' the decimal comma is the default, in and out; thousands separators are taken.
TEST(BatchRows, GermanNumbers) {
  struct Case {
    const char* wage;
    const char* netWage;  // empty: refused with the message
    const char* message;
  };
  // clang-format off
  const Case semicolon[] = {
      {"3000", "1953,27", ""},
      {"3000,00", "1953,27", ""},
      {"3.000,00", "1953,27", ""},
      {" 3.000 ", "1953,27", ""},
      {"\"3.000,00\"", "1953,27", ""},
      {"3000.5", "", "\"3000.5\" is not a plain decimal number (with \";\" between the fields the decimal "
                     "mark is a comma; --decimal-point takes a point)"},
      {"30.00,00", "", "\"30.00,00\" is not a plain decimal number"},
      {"3.0000", "", "\"3.0000\" is not a plain decimal number (with \";\" between the fields the decimal "
                     "mark is a comma; --decimal-point takes a point)"},
      {"03.000", "", "\"03.000\" is not a plain decimal number (with \";\" between the fields the decimal mark is a comma; --decimal-point takes a point)"},
  };
  // clang-format on
  for (const Case& c : semicolon) {
    SCOPED_TRACE(c.wage);
    const BatchRun run = RunWith(std::string("taxClass;grossWage\n1;") + c.wage + "\n", BatchOptions{});
    const std::vector<CsvRow> rows = ReadRows(run.out, ';');
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("netWage"), c.netWage);
    EXPECT_EQ(run.err, *c.message
                           ? std::string("lohn93: standard input: line 2: grossWage: ") + c.message + "\n"
                           : std::string());
  }
  // Points with --decimal-point, also grouped by commas; the hint names the other option.
  BatchOptions point;
  point.decimalComma = false;
  const BatchRun points = RunWith("taxClass;grossWage\n1;3,000.00\n1;3000,5\n", point);
  const std::vector<CsvRow> rows = ReadRows(points.out, ';');
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("netWage"), "1953.27");
  EXPECT_EQ(rows[1].at("message"),
            "grossWage: \"3000,5\" is not a plain decimal number (a decimal comma needs --decimal-comma)");
  // Commas as the delimiter: points, and a German number in quotes is refused with the hint.
  EXPECT_EQ(
      RunWith("taxClass,grossWage\n1,\"3.000,00\"\n", BatchOptions{}).err,
      "lohn93: standard input: line 2: grossWage: \"3.000,00\" is not a plain decimal number (a decimal "
      "comma needs --decimal-comma)\n");
}

TEST(BatchRows, YesNoValues) {
  const char* yes[] = {"1", "true", "TRUE", "ja", "Ja", "j", "J", "wahr", "WAHR", " 1 ", "01"};
  const char* no[] = {"0", "false", "False", "nein", "NEIN", "n", "N", "falsch", "FALSCH"};
  const std::string reference = ReadCsvOutput(RunOn("taxClass,grossWage\n1,3000\n").out).at(0).at("netWage");
  const std::string unliable =
      ReadCsvOutput(RunOn("taxClass,grossWage,churchTaxLiable\n1,3000,0\n").out).at(0).at("netWage");
  ASSERT_NE(reference, unliable);
  for (const char* v : yes) {
    const BatchRun run = RunOn(std::string("taxClass,grossWage,churchTaxLiable\n1,3000,") + v + "\n");
    EXPECT_EQ(ReadCsvOutput(run.out).at(0).at("netWage"), reference) << v << run.err;
  }
  for (const char* v : no) {
    const BatchRun run = RunOn(std::string("taxClass,grossWage,churchTaxLiable\n1,3000,") + v + "\n");
    EXPECT_EQ(ReadCsvOutput(run.out).at(0).at("netWage"), unliable) << v << run.err;
  }
  EXPECT_EQ(RunOn("taxClass,grossWage,pensionInsured\n1,1,jein\n").err,
            "lohn93: standard input: line 2: pensionInsured: jein is not yes or no (1/0, ja/nein, j/n, "
            "true/false, wahr/falsch)\n");
  // JSON true/false for every yes/no field, and words in JSON texts.
  const BatchRun json = RunOn(
      "{\"taxClass\": 1, \"grossWage\": 3000, \"churchTaxLiable\": false, \"pensionInsured\": true, "
      "\"unemploymentInsured\": \"ja\", \"grossFromNet\": \"nein\"}\n",
      Format::Jsonl, Format::Csv);
  EXPECT_EQ(json.err, "");
  EXPECT_EQ(ReadCsvOutput(json.out).at(0).at("netWage"), unliable);
}

// Rows of cells, as a sheet gives them, go through the same header matching and checks.
TEST(BatchRows, CellRecordsShareTheChecks) {
  const EngineRates rates = ExampleRates();
  RunContext context{Format::Csv, {}, {}, {}, rates, "sheet", false, true};
  std::vector<std::string> errors;
  ASSERT_TRUE(MatchHeader({"Name", "Steuerklasse", "BRUTTOLOHN", ""}, false, context.layout.columns, errors));
  context.result.columns = OutputColumns(
      {.rowColumns = true, .idColumn = false, .textColumns = context.layout.columns.textColumns});
  context.numbers = {',', NumberStyle::Reason::Option};
  RowWorker worker(context);
  Chunk chunk;
  const std::vector<std::vector<std::string_view>> records = {
      {"Anna", "1", "3.000,00", ""}, {"", " ", ""}, {"Bert", "7", "1"}, {"Carl", "1"}};
  long line = 2;
  for (const std::vector<std::string_view>& cells : records) {
    Chunk::Ref ref{chunk.bytes.size(), 0, line++, false};
    AppendCells(chunk.bytes, cells);
    ref.size = chunk.bytes.size() - ref.offset;
    chunk.records.push_back(ref);
  }
  worker.process(chunk);
  EXPECT_EQ(chunk.err,
            "lohn93: sheet: line 4: Steuerklasse: 7 is not one of 0, 1, 2, 3, 4, 5, 6\n"
            "lohn93: sheet: line 5: 2 fields where the header has 3\n");
  EXPECT_EQ(chunk.computed, 1);
  EXPECT_EQ(chunk.refused, 2);
  const std::vector<CsvRow> rows = ReadCsvOutput("header\n" + chunk.out);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(chunk.out.rfind("2,ok,Anna,36019.99,", 0), 0u) << chunk.out;
}

}  // namespace
}  // namespace zebri::batch::test
