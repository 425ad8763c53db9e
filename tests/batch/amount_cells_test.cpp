// The amount cells of result rows: the texts of AppendShownAmount and AppendAmount, with a
// decimal comma where asked, for amounts of every length and sign.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "batch/output.h"
#include "text/number_text.h"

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

// Amounts below 10^13 as rows carry them: pfennigs, sub-pfennig rests, halves, whole numbers;
// pfennig amounts a few units in the last place off (as computed amounts are) and those next to
// a half pfennig, about the magnitudes where the writer changes its way (10^6 and 10^8 DM).
std::vector<double> Amounts() {
  std::vector<double> v = {
      0.0,   -0.0,        0.004,     -0.004,        0.005,           -0.005,          0.5,    1,
      9.995, 99999999.99, 100000000, 123456789.125, -98765432109.87, 9999999999999.0, 1e-300, -1e-300};
  for (const double x : {0.01, 0.1, 0.995, 1.005, 2.675, 999999.99, 999999.995, 1000000.0, 1000000.01,
                         9999999.99, 10000000.0, 99999999.995, 999999999999.99, 9999999999999.99}) {
    for (const double sign : {1.0, -1.0}) {
      double below = sign * x, above = sign * x;
      for (int ulps = 0; ulps < 4; ++ulps) {
        v.push_back(below);
        v.push_back(above);
        below = std::nextafter(below, -HUGE_VAL);
        above = std::nextafter(above, HUGE_VAL);
      }
    }
  }
  std::mt19937_64 random(23);
  for (int i = 0; i < 100000; ++i) {
    // Pfennigs of up to 10^6, 10^8 and 10^13 DM, some of them off in their last bits.
    const std::uint64_t limit = i % 3 == 0 ? 100000000 : i % 3 == 1 ? 10000000000 : 1000000000000000;
    double x = static_cast<double>(random() % limit) / 100;
    if (i % 2) x *= 1 + (static_cast<double>(random() % 2001) - 1000) * 0x1p-53;
    if (i % 4 == 1) x = static_cast<double>(random() % limit) / 100 + 0.005;  // at a half pfennig
    v.push_back(i % 5 == 0 ? -x : x);
  }
  for (int i = 0; i < 200000; ++i) {
    const double magnitude = std::pow(10.0, std::uniform_real_distribution<double>(-3, 13)(random));
    double x = std::uniform_real_distribution<double>(0, 1)(random) * magnitude;
    if (i % 3 == 0) x = std::round(x * 100) / 100;
    if (i % 7 == 0) x = std::floor(x) + 0.005;
    v.push_back(i % 2 ? -x : x);
  }
  return v;
}

// The shown text is that of the general number text, the exact one reads back to the very
// amount and has two places wherever some text of two places does.
TEST(AmountCells, TextsOfTheScreenAndExact) {
  for (const double x : Amounts()) {
    std::string shown, general;
    AppendShownAmount(shown, x);
    AppendMaskedDigitsGeneral(general, x, 2);
    ASSERT_EQ(shown, general) << x;
    std::string exact;
    AppendAmount(exact, x);
    double back = 0;
    std::from_chars(exact.data(), exact.data() + exact.size(), back);
    ASSERT_EQ(back, x) << exact;
    const double pfennigs = std::nearbyint(x * 100);
    if (pfennigs / 100 == x && x != 0 && std::fabs(x) < 1e13) {  // either zero: "0.00"
      ASSERT_EQ(exact, fmt::format("{:.2f}", pfennigs / 100)) << x;
    }
  }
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

// Amounts far beyond any a row carries (lohn93 refuses such rows) still get their whole text.
TEST(AmountCells, AmountsOfAnySize) {
  for (const bool exact : {false, true}) {
    for (const double x : {1e300, -1.7976931348623157e308, 123456789012345678e20}) {
      std::string text;
      if (exact) AppendAmount(text, x);
      else AppendShownAmount(text, x);
      if (!exact) {
        EXPECT_EQ(text.size(),
                  3 + static_cast<std::size_t>(std::floor(std::log10(std::fabs(x)))) + 1 + (x < 0 ? 1 : 0))
            << text;
      }
      const ResultLayout quoted = OneAmountColumn(Format::Csv, exact, true, ',');
      std::string out;
      AppendRow(out, quoted, std::vector<Cell>{Cell{{}, x, false, false}});
      for (char& c : text)
        if (c == '.') c = ',';
      EXPECT_EQ(out, (text.find(',') == std::string::npos ? text : "\"" + text + "\"") + "\n");
    }
  }
}

// A row is showable when every amount written is below 10^13 in magnitude (no infinity, no NaN):
// each double of the result in turn, the written ones and the others, at either side of the
// limit; the payout, and the found gross of a search only.
TEST(AmountCells, ShowableRows) {
  std::vector<std::size_t> written;  // offsets of the written amounts in WageResult
  WageResult probe;
  for (const OutputColumn& c : OutputColumns({}))
    if (c.member)
      written.push_back(static_cast<std::size_t>(reinterpret_cast<const char*>(&(probe.*c.member)) -
                                                 reinterpret_cast<const char*>(&probe)));
  const double below = std::nextafter(1e13, 0.0);
  const double bad[] = {1e13, -1e13, INFINITY, -INFINITY, NAN, 1e300};
  const double good[] = {below, -below, 0.0, -0.0, 4.9e-324, 1953.27};
  for (std::size_t at = 0; at < sizeof(WageResult); at += sizeof(double)) {
    const bool isWritten = std::find(written.begin(), written.end(), at) != written.end();
    for (const double v : bad) {
      RowResult row;
      std::memcpy(reinterpret_cast<char*>(&row.result) + at, &v, sizeof v);
      EXPECT_EQ(AmountsShowable(row), !isWritten) << "double " << at / sizeof(double) << " = " << v;
    }
    for (const double v : good) {
      RowResult row;
      std::memcpy(reinterpret_cast<char*>(&row.result) + at, &v, sizeof v);
      EXPECT_TRUE(AmountsShowable(row)) << "double " << at / sizeof(double) << " = " << v;
    }
  }
  for (const double v : bad) {
    RowResult row;
    row.payout = v;
    EXPECT_FALSE(AmountsShowable(row)) << v;
    row.payout = 0;
    row.foundGross = v;
    EXPECT_TRUE(AmountsShowable(row)) << v;  // no search: not written
    row.netToGross = true;
    EXPECT_FALSE(AmountsShowable(row)) << v;
  }
}

// A JSON row whose leading cells are left out (empty and optional) starts with the first one
// written; a row of none at all is an empty object. CSV writes every cell, empty ones too.
TEST(AmountCells, RowsWithCellsLeftOut) {
  ResultLayout layout;
  layout.format = Format::Jsonl;
  layout.columns = {OutputColumn{"id", "id", CellKind::Text, ColumnSource::Id},
                    OutputColumn{"a", "a", CellKind::Amount, ColumnSource::Result},
                    OutputColumn{"n", "n", CellKind::Whole, ColumnSource::Trials}};
  for (OutputColumn& c : layout.columns) c.optional = true;
  PlanRows(layout);
  const Cell none;
  const Cell amount{{}, -12.5, false, false};
  const Cell id{"E\"1", 0, false, false};
  const std::vector<std::pair<std::vector<Cell>, std::string>> cases = {
      {{none, amount, none}, "{\"a\":-12.50}\n"},
      {{id, none, none}, "{\"id\":\"E\\\"1\"}\n"},
      {{none, none, Cell{{}, 7, false, false}}, "{\"n\":7}\n"},
      {{none, none, none}, "{}\n"},
  };
  for (const auto& [cells, want] : cases) {
    std::string out;
    AppendRow(out, layout, cells);
    EXPECT_EQ(out, want);
  }
  layout.format = Format::Csv;
  layout.delimiter = ';';
  layout.decimalComma = true;
  PlanRows(layout);
  std::string out;
  AppendRow(out, layout, {none, amount, none});
  AppendRow(out, layout, {id, none, Cell{{}, 7, false, false}});
  EXPECT_EQ(out, ";-12,50;\n\"E\"\"1\";;7\n");
}

}  // namespace
}  // namespace zebri::batch
