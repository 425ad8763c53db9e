// Rows computed together (gross to net side by side, searches trial by trial side by side) give
// every bit of the row computed alone, whatever the mix and number of rows.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "batch/row_worker.h"
#include "batch_fixture.h"

namespace zebri::batch {
namespace {

// Varied cases of every period, class and fund, net to gross among them (unreachable ones too:
// a negative and an unpayable wanted net wage).
std::vector<WageCase> MixedCases(int count) {
  std::vector<WageCase> cases;
  for (int i = 0; i < count; ++i) {
    WageCase c;
    c.period = 1 + i % 4;
    c.periodCount = c.period == kPeriodDay || c.period == kPeriodWeek ? 1 + i % 5 : 0;
    c.taxClass = i % 7;
    c.childAllowances = (i % 5) * 0.5;
    c.healthFund = i % 6;
    c.churchTaxLiable = i % 3 != 0;
    c.grossWage = c.period == kPeriodYear ? 12000 + i * 1371.17 : 300 + (i * 377) % 9000 + (i % 100) / 100.0;
    c.taxableWage = c.insurableWage = c.grossWage;
    c.payoutAdjustment = i % 4 == 0 ? -12.5 : 0;
    c.grossFromNet = i % 3 == 1;
    if (i % 17 == 5) c.grossWage = -50;
    if (i % 29 == 7) c.grossWage = 9e9;
    cases.push_back(c);
  }
  return cases;
}

bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

void ExpectSameBits(const RowResult& alone, const RowResult& together, int row) {
  static_assert(sizeof(WageResult) % sizeof(double) == 0);
  EXPECT_EQ(std::memcmp(&alone.result, &together.result, sizeof(WageResult)), 0) << "row " << row;
  EXPECT_TRUE(SameBits(alone.payout, together.payout)) << "row " << row;
  EXPECT_TRUE(SameBits(alone.foundGross, together.foundGross)) << "row " << row;
  EXPECT_EQ(alone.netToGross, together.netToGross) << "row " << row;
  EXPECT_EQ(alone.trials, together.trials) << "row " << row;
  EXPECT_EQ(alone.reachable, together.reachable) << "row " << row;
}

TEST(ComputeRows, GiveTheBitsOfEachRowAlone) {
  const EngineRates rates = test::ExampleRates();
  for (const int count : {1, 2, 3, 4, 5, 7, 16, 61}) {
    const std::vector<WageCase> cases = MixedCases(count);
    std::vector<RowResult> together(cases.size());
    ComputeRows(cases, together, rates);
    int unreachable = 0;
    for (int i = 0; i < count; ++i) {
      const RowResult& r = together[static_cast<std::size_t>(i)];
      ExpectSameBits(ComputeRow(cases[static_cast<std::size_t>(i)], rates), r, i);
      unreachable += r.netToGross && !r.reachable;
    }
    if (count == 61) {
      EXPECT_GT(unreachable, 0);  // the mix holds searches that end unreachable
    }
  }
}

}  // namespace
}  // namespace zebri::batch
