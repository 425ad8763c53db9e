// The amount cells of result rows: the texts of AppendShownAmount and AppendAmount, with a
// decimal comma where asked, for amounts of every length and sign.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "batch/output.h"

namespace zebri::batch {
namespace {

ResultLayout OneAmountColumn(Format format, bool exact, bool decimalComma, char delimiter) {
  ResultLayout layout;
  layout.format = format;
  layout.columns = {OutputColumn{"a", "a", CellKind::Amount, ColumnSource::Result}};
  layout.exact = exact;
  layout.decimalComma = decimalComma;
  layout.delimiter = delimiter;
  return layout;
}

// Amounts below 10^13 as rows carry them: pfennigs, sub-pfennig rests, halves, whole numbers.
std::vector<double> Amounts() {
  std::vector<double> v = {
      0.0,   -0.0,        0.004,     -0.004,        0.005,           -0.005,          0.5,    1,
      9.995, 99999999.99, 100000000, 123456789.125, -98765432109.87, 9999999999999.0, 1e-300, -1e-300};
  std::mt19937_64 random(23);
  for (int i = 0; i < 200000; ++i) {
    const double magnitude = std::pow(10.0, std::uniform_real_distribution<double>(-3, 13)(random));
    double x = std::uniform_real_distribution<double>(0, 1)(random) * magnitude;
    if (i % 3 == 0) x = std::round(x * 100) / 100;
    if (i % 7 == 0) x = std::floor(x) + 0.005;
    v.push_back(i % 2 ? -x : x);
  }
  return v;
}

TEST(AmountCells, WriteTheAmountTexts) {
  for (const bool exact : {false, true}) {
    const ResultLayout csv = OneAmountColumn(Format::Csv, exact, false, ',');
    const ResultLayout comma = OneAmountColumn(Format::Csv, exact, true, ';');
    const ResultLayout quoted = OneAmountColumn(Format::Csv, exact, true, ',');
    const ResultLayout jsonl = OneAmountColumn(Format::Jsonl, exact, false, ',');
    for (const double x : Amounts()) {
      std::string text;
      if (exact) AppendAmount(text, x);
      else AppendShownAmount(text, x);
      std::string withComma = text;
      for (char& c : withComma)
        if (c == '.') c = ',';
      const std::vector<Cell> cells = {Cell{{}, x, false, false}};
      std::string out;
      AppendRow(out, csv, cells);
      ASSERT_EQ(out, text + "\n") << x;
      out.clear();
      AppendRow(out, comma, cells);
      ASSERT_EQ(out, withComma + "\n") << x;
      out.clear();
      AppendRow(out, quoted, cells);
      // Quoted for its decimal comma (an exact text may have no mark: 1e-300).
      ASSERT_EQ(out, text.find('.') == std::string::npos ? text + "\n" : "\"" + withComma + "\"\n") << x;
      out.clear();
      AppendRow(out, jsonl, cells);
      ASSERT_EQ(out, "{\"a\":" + text + "}\n") << x;
    }
  }
}

}  // namespace
}  // namespace zebri::batch
