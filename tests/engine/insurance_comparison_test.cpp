// The direct insurance comparison as the screen shows it: the run with the contribution, the
// flat-rate taxes and the sums of the savings window, for the figures of the comparison screen.
#include <gtest/gtest.h>

#include <vector>

#include "engine/engine.h"
#include "engine/insurance_comparison.h"
#include "fixtures.h"

namespace zebri {
namespace {

using test::ExampleRates;
using test::MonthCase;
using test::Pf;

constexpr double kFlatChurchTaxRate = 7;  // the sample master data

struct Case {
  const char* name;
  double gross;
  double churchTax;  // liable
  double contribution;
  double insurable;
  // Left half: the wages with the contribution, the six deductions, the net wage and the payout.
  std::vector<double> column;
  // Window: tax without, tax with, advantage, payout without, payout with, flat taxes, cost; and
  // the payout difference that Direkt.dat holds last.
  std::vector<double> window;
};

TEST(InsuranceComparison, FiguresOfTheComparisonScreen) {
  // clang-format off
  const std::vector<Case> cases = {
      {"200 free of social insurance", 3000, 1, 200, 0,
       {2800.00, 383.75, 34.53, 187.60, 247.80, 88.20, 4.20, 1853.92, 1853.92},
       {481.23, 418.28, 62.95, 1953.27, 1853.92, 32.10, 131.45, 99.35}},
      {"200 liable to social insurance", 3000, 1, 200, 1,
       {2800.00, 383.75, 34.53, 201.00, 265.50, 94.50, 4.50, 1816.22, 1816.22},
       {481.23, 418.28, 62.95, 1953.27, 1816.22, 32.10, 169.15, 137.05}},
      {"no contribution", 3000, 1, 0, 0,
       {3000.00, 441.50, 39.73, 201.00, 265.50, 94.50, 4.50, 1953.27, 1953.27},
       {481.23, 481.23, 0.00, 1953.27, 1953.27, 0.00, 0.00, 0.00}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WageCase w = MonthCase(1, c.gross);
    w.churchTaxLiable = c.churchTax;
    WageResult r;
    NetSearch search;
    RunFull(w, r, search, ExampleRates());
    const WageCase before = w;
    const InsuranceComparison k = CompareWithContribution(
        w, r, BaselineOf(w, r), {c.contribution, c.insurable}, kFlatChurchTaxRate, ExampleRates());
    EXPECT_EQ(w, before);
    const WageResult& kr = k.result;
    const std::vector<double> column = {k.reducedCase.grossWage,
                                        kr.wageTax,
                                        kr.churchTax,
                                        kr.healthContribution,
                                        kr.pensionContribution,
                                        kr.unemploymentContribution,
                                        kr.chamberLevy,
                                        kr.netWage,
                                        k.payout};
    const std::vector<double> window = {
        Store(k.taxWithout), Store(k.taxWith), Store(k.taxAdvantage),  Store(k.payoutWithout),
        Store(k.payoutWith), k.flatTaxTotal,   Store(k.effectiveCost), Store(k.payoutDifference)};
    for (std::size_t i = 0; i < column.size(); ++i)
      EXPECT_EQ(Pf(column[i]), Pf(c.column[i])) << "column " << i;
    ASSERT_EQ(window.size(), c.window.size());
    for (std::size_t i = 0; i < window.size(); ++i)
      EXPECT_EQ(Pf(window[i]), Pf(c.window[i])) << "window " << i;
  }
}

// The flat-rate church tax is 7 % of the 15 % flat wage tax, cut to pfennigs; none without
// church tax. The insurable wage is reduced only for a contribution free of social insurance.
TEST(InsuranceComparison, FlatTaxesAndReducedWages) {
  struct Flat {
    double churchTax;
    double contribution;
    double flatChurchTax;
    double flatTaxTotal;
  };
  for (const Flat& f : {Flat{1, 200, 2.10, 32.10}, Flat{1, 123.45, 1.29, 18.5175 + 1.29}, Flat{0, 200, 0, 30},
                        Flat{0, 123.45, 0, 0.15 * 123.45}}) {
    SCOPED_TRACE(f.contribution);
    WageCase w = MonthCase(1, 3000);
    w.churchTaxLiable = f.churchTax;
    const InsuranceComparison k =
        CompareWithContribution(w, WageResult{}, {}, {f.contribution, 0}, kFlatChurchTaxRate, ExampleRates());
    EXPECT_EQ(k.flatWageTax, Store(Ext(0.15) * f.contribution));
    EXPECT_DOUBLE_EQ(k.flatChurchTax, f.flatChurchTax);
    EXPECT_DOUBLE_EQ(k.flatTaxTotal, f.flatTaxTotal);
  }
  WageCase w = MonthCase(1, 3000);
  w.taxableWage = 2900;
  w.insurableWage = 2500;
  for (double insurable : {0.0, 1.0}) {
    const InsuranceComparison k = CompareWithContribution(
        w, WageResult{}, BaselineOf(w, WageResult{}), {100, insurable}, kFlatChurchTaxRate, ExampleRates());
    EXPECT_EQ(k.reducedCase.grossWage, 2900);
    EXPECT_EQ(k.reducedCase.taxableWage, 2800);
    EXPECT_EQ(k.reducedCase.insurableWage, insurable == 0 ? 2400 : 2500);
  }
}

}  // namespace
}  // namespace zebri
