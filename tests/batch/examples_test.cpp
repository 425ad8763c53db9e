// Cases with known amounts through the batch program's real input and output.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

#include "text/number_text.h"

#include "batch_fixture.h"

namespace zebri::batch::test {
namespace {

struct Example {
  const char* id;
  std::map<std::string, std::string> input;     // column -> cell; the rest take start values
  std::map<std::string, std::string> expected;  // column -> amount as the screen shows it
};

// Example master data; monthly, general table, class I, fund 1, all insurances and church tax
// unless a case says otherwise.
// clang-format off
const std::vector<Example> kExamples = {
    // Deductions.
    {"d3000", {{"taxClass", "1"}, {"grossWage", "3000"}},
     {{"wageTax", "441.50"}, {"churchTax", "39.73"}, {"healthContribution", "201.00"},
      {"pensionContribution", "265.50"}, {"unemploymentContribution", "94.50"},
      {"chamberLevy", "4.50"}, {"netWage", "1953.27"}, {"payout", "1953.27"}}},
    {"fund2", {{"taxClass", "1"}, {"grossWage", "3000"}, {"healthFund", "2"}},
     {{"healthContribution", "180.00"}, {"netWage", "1974.27"}}},
    {"nofund", {{"taxClass", "1"}, {"grossWage", "3000"}, {"healthFund", "0"}},
     {{"healthContribution", "0.00"}, {"netWage", "2154.27"}}},
    {"nochurch", {{"taxClass", "1"}, {"grossWage", "3000"}, {"churchTaxLiable", "0"}},
     {{"churchTax", "0.00"}, {"netWage", "1993.00"}}},
    {"iv1", {{"taxClass", "4"}, {"grossWage", "3000"}, {"childAllowances", "1"}},
     {{"wageTax", "398.33"}, {"churchChildReduction", "12.50"}, {"churchTax", "34.72"},
      {"netWage", "2001.45"}}},
    {"iii2", {{"taxClass", "3"}, {"grossWage", "4000"}, {"childAllowances", "2"}},
     {{"wageTax", "288.83"}, {"churchChildReduction", "50.00"}, {"churchTax", "21.49"},
      {"healthContribution", "268.00"}, {"pensionContribution", "354.00"},
      {"unemploymentContribution", "126.00"}, {"chamberLevy", "6.00"}, {"netWage", "2935.68"}}},
    {"d8000", {{"taxClass", "1"}, {"grossWage", "8000"}},
     {{"wageTax", "2184.00"}, {"churchTax", "196.56"}, {"healthBase", "5400.00"},
      {"pensionBase", "7200.00"}, {"healthContribution", "361.80"},
      {"pensionContribution", "637.20"}, {"unemploymentContribution", "226.80"},
      {"chamberLevy", "12.00"}, {"netWage", "4381.64"}}},
    {"day5", {{"taxClass", "1"}, {"grossWage", "500"}, {"period", "2"}, {"periodCount", "5"}},
     {{"annualTaxWage", "36019.99"}, {"wageTax", "73.55"}, {"churchTax", "6.61"},
      {"pensionCeiling", "1200.00"}, {"healthCeiling", "900.00"},
      {"healthContribution", "33.50"}, {"pensionContribution", "44.25"},
      {"unemploymentContribution", "15.75"}, {"chamberLevy", "0.75"}, {"netWage", "325.59"}}},
    {"year", {{"taxClass", "1"}, {"grossWage", "36000"}, {"period", "4"}},
     {{"wageTax", "5298.00"}, {"churchTax", "476.82"}, {"healthContribution", "2412.00"},
      {"pensionContribution", "3186.00"}, {"unemploymentContribution", "1134.00"},
      {"chamberLevy", "0.00"}, {"netWage", "23493.18"}}},
    // Wage tax.
    {"allow500", {{"taxClass", "1"}, {"grossWage", "3000"}, {"periodAllowance", "500"}},
     {{"annualTaxWage", "30025.99"}, {"provisionAllowance", "4590.00"},
      {"taxableIncome", "23327.99"}, {"annualTax", "3704.00"}, {"wageTax", "308.66"}}},
    {"special", {{"taxClass", "1"}, {"grossWage", "3000"}, {"tableKind", "2"}},
     {{"provisionAllowance", "1998.00"}, {"taxableIncome", "31913.99"}, {"wageTax", "487.00"}}},
    {"ii1", {{"taxClass", "2"}, {"grossWage", "3000"}, {"childAllowances", "1"}},
     {{"householdAllowance", "5616.00"}, {"childAllowanceTotal", "4104.00"},
      {"taxableIncome", "20087.99"}, {"annualTax", "2955.00"}, {"wageTax", "246.25"}}},
    {"v2000", {{"taxClass", "5"}, {"grossWage", "2000"}},
     {{"taxableIncome", "22031.99"}, {"annualTax", "5102.00"}, {"wageTax", "425.16"}}},
    {"vi2000", {{"taxClass", "6"}, {"grossWage", "2000"}},
     {{"employeeAllowance", "0.00"}, {"classSixDeduction", "2.00"},
      {"taxableIncome", "24029.99"}, {"annualTax", "5714.00"}, {"wageTax", "476.16"}}},
    {"v600", {{"taxClass", "5"}, {"grossWage", "600"}}, {{"wageTax", "82.00"}}},
    {"v8000", {{"taxClass", "5"}, {"grossWage", "8000"}},
     {{"annualTax", "38861.00"}, {"wageTax", "3238.41"}}},
    {"week2", {{"taxClass", "1"}, {"grossWage", "1400"}, {"period", "3"}, {"periodCount", "2"}},
     {{"annualTaxWage", "36019.99"}, {"wageTax", "206.02"}}},
    {"zero", {{"taxClass", "0"}, {"grossWage", "0"}}, {{"annualTaxWage", "1.99"}, {"wageTax", "0.00"}}},
    // Net to gross: the result is the found gross wage's.
    {"n2000", {{"taxClass", "1"}, {"grossWage", "2000"}, {"grossFromNet", "1"}},
     {{"foundGross", "3094.95"}, {"trials", "22"}, {"reachable", "1"}, {"netWage", "2000.00"}}},
    {"n1953", {{"taxClass", "1"}, {"grossWage", "1953.27"}, {"grossFromNet", "1"}},
     {{"foundGross", "2999.99"}, {"reachable", "1"}}},
    {"nv1500", {{"taxClass", "5"}, {"grossWage", "1500"}, {"grossFromNet", "1"}},
     {{"foundGross", "2747.02"}, {"netWage", "1500.00"}}},
    {"niii", {{"taxClass", "3"}, {"grossWage", "2000"}, {"grossFromNet", "1"}},
     {{"foundGross", "2762.75"}}},
    {"n0", {{"taxClass", "1"}, {"grossWage", "0"}, {"grossFromNet", "1"}},
     {{"foundGross", "0.00"}, {"trials", "1"}, {"reachable", "1"}}},
};
// clang-format on

// All examples as one CSV, columns the union of the cases' inputs.
std::string ExamplesCsv() {
  std::set<std::string> columns;
  for (const Example& e : kExamples)
    for (const auto& [k, v] : e.input) columns.insert(k);
  std::string csv = "id";
  for (const std::string& c : columns) csv += "," + c;
  csv += "\n";
  for (const Example& e : kExamples) {
    csv += e.id;
    for (const std::string& c : columns) {
      const auto it = e.input.find(c);
      csv += "," + (it == e.input.end() ? std::string() : it->second);
    }
    csv += "\n";
  }
  return csv;
}

// Amounts are written as the screen shows them, counts and flags as they are.
void ExpectShown(const CsvRow& row, const Example& e) {
  for (const auto& [column, shown] : e.expected) {
    ASSERT_TRUE(row.count(column)) << column;
    EXPECT_EQ(row.at(column), shown) << e.id << " " << column;
  }
}

TEST(BatchExamples, CsvRowsGiveTheEngineExamples) {
  const BatchRun run = RunOn(ExamplesCsv());
  EXPECT_EQ(run.status, kExitOk);
  EXPECT_EQ(run.err, "");
  const std::vector<CsvRow> rows = ReadCsvOutput(run.out);
  ASSERT_EQ(rows.size(), kExamples.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].at("id"), kExamples[i].id);
    ExpectShown(rows[i], kExamples[i]);
  }
}

// JSON Lines in, CSV out: the same amounts to the last digit as the CSV run.
TEST(BatchExamples, JsonLinesGiveTheSameDigits) {
  std::string jsonl;
  for (const Example& e : kExamples) {
    jsonl += std::string("{\"id\":\"") + e.id + "\"";
    for (const auto& [k, v] : e.input) jsonl += ",\"" + k + "\":" + v;
    jsonl += "}\n";
  }
  const BatchRun fromCsv = RunOn(ExamplesCsv());
  const BatchRun fromJson = RunOn(jsonl, std::nullopt, Format::Csv);
  EXPECT_EQ(fromJson.status, kExitOk);
  EXPECT_EQ(fromJson.err, "");
  const std::vector<CsvRow> a = ReadCsvOutput(fromCsv.out);
  const std::vector<CsvRow> b = ReadCsvOutput(fromJson.out);
  EXPECT_EQ(a, b);
}

// By default amounts are the screen's; --exact keeps every digit of the computed value.
TEST(BatchExamples, AmountsAsShownOrExact) {
  const std::string input =
      "id,taxClass,grossWage,grossFromNet\n"
      "gross,1,3000,0\n"
      "net,1,1953.27,1\n";
  BatchOptions options;
  const std::vector<CsvRow> shown = ReadCsvOutput(RunWith(input, options).out);
  options.exact = true;
  const std::vector<CsvRow> exact = ReadCsvOutput(RunWith(input, options).out);
  ASSERT_EQ(shown.size(), 2u);
  ASSERT_EQ(exact.size(), 2u);
  EXPECT_EQ(shown[0].at("netWage"), "1953.27");
  EXPECT_EQ(shown[0].at("chamberLevy"), "4.50");
  EXPECT_EQ(shown[1].at("foundGross"), "2999.99");
  EXPECT_EQ(exact[0].at("netWage"), "1953.26999999955");
  EXPECT_EQ(exact[0].at("chamberLevy"), "4.50000000045");
  EXPECT_EQ(exact[1].at("foundGross"), "2999.9898981499687");
  EXPECT_EQ(exact[0].at("wageTax"), "441.50");  // amounts cut to pfennigs look the same
}

// The shown amount is FormatMasked's text of a two-place mask wide enough for the value.
TEST(BatchExamples, ShownAmountsAreTheMaskedText) {
  auto masked = [](double v) {
    const std::string text = FormatMasked("###############.##", v);
    return text.substr(text.find_first_not_of(' '));
  };
  auto shown = [](double v) {
    std::string out;
    AppendShownAmount(out, v);
    return out;
  };
  // clang-format off
  const double cases[] = {
      1953.26999999955, 4.50000000045, 2999.9898981499687, 29807.989999999998,
      0.005, -0.005, 0.015, 1.005, 2.675, 123.455, -123.455, 9.995, -9.995, 0.125, -0.125,
      0.5, -0.5, 99.995, -99.994999, 0, -0.0, -1e-7, 1e-7, 0.0049999, 1e12 + 0.005,
      9999999.995, -999999.995, 123456789012.345, 0.1 + 0.2, 36019.99, -4.50000000045,
  };
  // clang-format on
  for (const double v : cases) EXPECT_EQ(shown(v), masked(v)) << v;
  EXPECT_EQ(shown(1953.26999999955), "1953.27");
  EXPECT_EQ(shown(-0.005), "-0.01");
  EXPECT_EQ(shown(-1e-7), "-0.00");  // as the screen shows a tiny negative amount

  // Around every half pfennig of a range, and values spread over the magnitudes.
  std::mt19937_64 random(93);
  for (int k = -200000; k <= 200000; k += 7) {
    const double half = (k + 0.5) / 100;
    for (const double v : {half, std::nextafter(half, 0.0), std::nextafter(half, 1e9), k / 100.0})
      ASSERT_EQ(shown(v), masked(v)) << v;
  }
  std::uniform_real_distribution<double> exponent(-3, 12);
  for (int i = 0; i < 200000; ++i) {
    const double v = std::pow(10.0, exponent(random)) * (i % 2 ? -1 : 1);
    ASSERT_EQ(shown(v), masked(v)) << v;
  }
}

// In --exact, amounts cut to pfennigs are written with two places; the others with every digit
// needed.
TEST(BatchExamples, AmountsReadBackExactly) {
  struct Case {
    double value;
    const char* text;
  };
  // clang-format off
  const Case cases[] = {
      {441.5, "441.50"},       {0, "0.00"},
      {-0.0, "0.00"},          {-0.05, "-0.05"},
      {1953.27, "1953.27"},    {29807.989999999998, "29807.989999999998"},
      {4.50000000045, "4.50000000045"}, {0.1 + 0.2, "0.30000000000000004"},
      {1e15, "1000000000000000.00"},    {123456789012345.67, "123456789012345.67"},
      {1e-7, "1e-07"},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string out;
    AppendAmount(out, c.value);
    EXPECT_EQ(out, c.text);
    EXPECT_EQ(std::stod(out), c.value) << out;
  }
}

}  // namespace
}  // namespace zebri::batch::test
