/*
 * Checks the yearly income tax for each selector against fixed amounts, comparing tax and rounded
 * income exactly. One table drives selectors 1 to 6; single cases cover a precision cut, selector
 * 0 and negative income.
 */
#include "engine/tariff.h"

#include <gtest/gtest.h>

namespace zebri {
namespace {

struct TariffRow {
  double income;
  TariffResult grund;      // selector 1
  TariffResult splitting;  // selector 3
  TariffResult unrounded;  // selector 5
};

// Incomes sit on both sides of a rounding step: 8153 rounds down to 8100 (150 x 54), while 8154 is
// 151 x 54 and stays; selector 3 rounds to multiples of 108.
const TariffRow kTariffTable[] = {
    {0, {0, 0}, {0, 0}, {0, 0}},
    {5616, {0, 5616}, {0, 5616}, {0, 5616}},
    {5669.99, {0, 5616}, {0, 5616}, {0, 5669.99}},
    {5670, {10, 5670}, {0, 5616}, {0, 5670}},
    {8153, {472, 8100}, {0, 8100}, {0, 8153}},
    {8154, {482, 8154}, {0, 8100}, {0, 8154}},
    {8208, {492, 8208}, {0, 8208}, {0, 8208}},
    {20000, {2943, 19980}, {1672, 19980}, {1676, 20000}},
    {50000, {11084, 49950}, {8208, 49896}, {8232, 50000}},
    {120041, {40751, 119988}, {28846, 119988}, {28864, 120041}},
    {120042, {40780, 120042}, {28846, 119988}, {28864, 120042}},
    {200000, {83137, 199962}, {61486, 199908}, {61530, 200000}},
};

TEST(IncomeTaxTariff, TableForEachSelector) {
  for (const TariffRow& row : kTariffTable) {
    SCOPED_TRACE(row.income);
    // The -1 passed as previous rounded income appears in no row, so a selector that failed to
    // replace it would show.
    EXPECT_EQ(IncomeTaxTariff(row.income, 1, -1), row.grund);
    EXPECT_EQ(IncomeTaxTariff(row.income, 2, -1), row.grund);
    EXPECT_EQ(IncomeTaxTariff(row.income, 4, -1), row.grund);
    EXPECT_EQ(IncomeTaxTariff(row.income, 3, -1), row.splitting);
    EXPECT_EQ(IncomeTaxTariff(row.income, 5, -1), row.unrounded);
    EXPECT_EQ(IncomeTaxTariff(row.income, 6, -1), row.unrounded);
  }
}

// 151.94 y with y = 10 is cut to 1519.399 in extended precision (1519.4 in 8-byte arithmetic).
TEST(IncomeTaxTariff, ZoneThreeCutInExtendedPrecision) {
  // 69330 is twice 34665, the tax on half the income, 108100.
  EXPECT_EQ(IncomeTaxTariff(216200, 5, 0), (TariffResult{69330, 216200}));
}

TEST(IncomeTaxTariff, SelectorZeroTaxesNothingAndKeepsTheRoundedIncome) {
  EXPECT_EQ(IncomeTaxTariff(50000, 0, 1234.5), (TariffResult{0, 1234.5}));
}

TEST(IncomeTaxTariff, NegativeIncomeIsNotTaxed) {
  for (double selector : {1, 3, 5}) {
    SCOPED_TRACE(selector);
    EXPECT_EQ(IncomeTaxTariff(-1000, selector, 0).annualTax, 0);
  }
}

}  // namespace
}  // namespace zebri
