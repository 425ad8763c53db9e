#include "engine/net_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/engine.h"
#include "fixtures.h"

namespace zebri {
namespace {

using test::ExampleRates;
using test::MonthCase;
using test::Pf;

WageCase NetToGross(double taxClass, double wantedNet, double children = 0) {
  WageCase c = MonthCase(taxClass, wantedNet, children);
  c.taxableWage = c.insurableWage = 0;
  c.grossFromNet = true;
  return c;
}

TEST(NetWageMatches, ToATenthOfAPfennigInExtendedPrecision) {
  struct Row {
    double net, target;
    bool matches;
  };
  // clang-format off
  const Row rows[] = {
      {1953.27, 1953.27, true},
      {1953.26999999955, 1953.27, true},  // the net of a gross wage of 3000
      {1953.269, 1953.27, true},          // 1000 x 1953.27 cuts to 1953269
      {1953.2689, 1953.27, false},
      {1953.2701, 1953.27, false},
      {2000.0009, 2000, true},
      {1999.9999, 2000, false},
      {0, 0, true},
      {-0.0001, 0, false},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.net << " for " << row.target);
    EXPECT_EQ(NetWageMatches(row.net, row.target), row.matches);
  }
}

// A search's trials compare against the wanted net wage cut once: the same answer as
// NetWageMatches, below and beyond the 2^53 thousandths where the cut takes the short way, for
// nets on either side of each cut.
TEST(WantedNet, MatchesAsNetWageMatches) {
  const double limit = 0x1p53 / 1000;
  long compared = 0;
  for (double target : {1953.27, 2000.0, 0.0, -0.0, -0.0004, -52.01, 9000000.0, limit - 1, limit, limit + 1,
                        1e16, 1e300, -1e300, HUGE_VAL, std::nan("")}) {
    const WantedNet wanted(target);
    for (double delta : {0.0, 0.0001, -0.0001, 0.0009, -0.0009, 0.001, -0.001, 0.0011, 1.0, -1.0, 1e-12}) {
      for (double net : {target + delta, target * (1 + delta), std::nextafter(target, 0.0),
                         std::nextafter(target, HUGE_VAL)}) {
        SCOPED_TRACE(testing::Message() << std::hexfloat << net << " for " << target);
        EXPECT_EQ(wanted.matches(net), NetWageMatches(net, target));
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 500);
}

// Nets a few units in the last place from a cut, for wanted nets of every size: the match taken
// from the bounds of the wanted cut is that of the cut itself.
TEST(WantedNet, MatchesAsNetWageMatchesBesideEachCut) {
  std::uint64_t seed = 23;
  const auto next = [&] { return seed = seed * 6364136223846793005ULL + 1442695040888963407ULL; };
  for (int i = 0; i < 20000; ++i) {
    const double scale = std::ldexp(1.0, static_cast<int>(next() >> 58) - 20);  // 2^-20 to 2^43
    const double target = (static_cast<double>(next() >> 11) * 0x1p-53 - 0.25) * scale;
    const double cut = std::floor(target * 1000) / 1000;
    const WantedNet wanted(target);
    for (double at : {cut, cut + 0.001, target}) {
      double net = at;
      for (int k = 0; k < 3; ++k) net = std::nextafter(net, -HUGE_VAL);
      for (int k = 0; k < 6; ++k, net = std::nextafter(net, HUGE_VAL)) {
        SCOPED_TRACE(testing::Message() << std::hexfloat << net << " for " << target);
        ASSERT_EQ(wanted.matches(net), NetWageMatches(net, target));
      }
    }
  }
}

TEST(StartNetSearch, FirstTrialAndSteps) {
  struct Row {
    double taxClass, wantedNet, trial, step;
  };
  const Row rows[] = {{1, 2000, 3000, 1500}, {5, 1500, 9000, 4500}, {6, 100, 600, 300}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.taxClass);
    WageCase c = NetToGross(row.taxClass, row.wantedNet);
    NetSearch s;
    StartNetSearch(c, s);
    EXPECT_EQ(s.targetNet, row.wantedNet);
    EXPECT_EQ(c.grossWage, row.trial);
    EXPECT_EQ(c.taxableWage, row.trial);
    EXPECT_EQ(c.insurableWage, row.trial);
    EXPECT_EQ(s.grossStep, row.step);
    EXPECT_EQ(s.taxableStep, row.step);
    EXPECT_EQ(s.insurableStep, row.step);
  }
}

struct SearchRow {
  const char* name;
  WageCase input;
  int trials;
  double foundGross;  // as shown, to the pfennig
};

TEST(RunNetSearch, FindsTheGrossWage) {
  // clang-format off
  const SearchRow rows[] = {
      {"2000", NetToGross(1, 2000), 22, 3094.95},
      // stops at the first trial that matches, just below 3000
      {"1953.27", NetToGross(1, 1953.27), 0, 2999.99},
      {"class V 1500", NetToGross(5, 1500), 0, 2747.02},
      {"class III 2000", NetToGross(3, 2000), 0, 2762.75},
      {"0", NetToGross(1, 0), 1, 0},
  };
  // clang-format on
  for (const SearchRow& row : rows) {
    SCOPED_TRACE(row.name);
    WageCase c = row.input;
    WageResult r;
    NetSearch s;
    EXPECT_EQ(RunNetSearch(c, r, s, ExampleRates()), SearchOutcome::Found);
    if (row.trials != 0) { EXPECT_EQ(s.trials, row.trials); }
    EXPECT_EQ(Pf(s.foundGross), Pf(row.foundGross));
    EXPECT_EQ(Pf(r.netWage), Pf(row.input.grossWage));
    EXPECT_EQ(c.grossWage, row.input.grossWage);  // the form shows the wanted net again
    EXPECT_EQ(c.taxableWage, s.foundGross);       // the last trial's wages stay
    EXPECT_EQ(c.insurableWage, s.foundGross);
  }
}

// The result screen's way: run, show, step, until the search ends.
TEST(NetSearchStep, DrivenOneTrialAtATimeLikeTheResultScreen) {
  WageCase c = NetToGross(1, 2000);
  WageResult r;
  NetSearch s;
  RunFull(c, r, s, ExampleRates());
  std::vector<double> trials{c.grossWage};
  SearchOutcome outcome;
  while ((outcome = NetSearchStep(c, s, r.netWage)) == SearchOutcome::NextTrial) {
    RunTrial(c, r, ExampleRates());
    trials.push_back(c.grossWage);
  }
  EXPECT_EQ(outcome, SearchOutcome::Found);
  ASSERT_EQ(trials.size(), 22u);
  EXPECT_EQ(trials[0], 3000);
  EXPECT_EQ(trials[1], 4500);  // 3000 gives too little net: up by the first step
  EXPECT_EQ(trials[2], 3750);  // too much: down by half of it
  EXPECT_EQ(trials.back(), s.foundGross);
  EXPECT_EQ(c.grossWage, 2000);
}

TEST(RunNetSearch, NegativeWantedNetIsUnreachableWithoutANegativeTrial) {
  WageCase c = NetToGross(1, -100);
  WageResult r;
  NetSearch s;
  EXPECT_EQ(RunNetSearch(c, r, s, ExampleRates()), SearchOutcome::Unreachable);
  EXPECT_EQ(s.trials, 1);
  EXPECT_EQ(s.foundGross, 0);
  EXPECT_EQ(c.grossWage, -100);
  EXPECT_EQ(r.netWage, 0);
}

// With a fund rate no wage can pay, no trial reaches the wanted net: the search ends once the
// step no longer moves the trial gross wage.
TEST(RunNetSearch, UnreachableNetEndsWhenTheStepIsExhausted) {
  EngineRates rates = ExampleRates();
  rates.fundRates[0] = 250;
  WageCase c = NetToGross(1, 1000);
  WageResult r;
  NetSearch s;
  EXPECT_EQ(RunNetSearch(c, r, s, rates), SearchOutcome::Unreachable);
  EXPECT_LT(s.trials, 80);
  EXPECT_EQ(c.grossWage, 1000);
  EXPECT_LT(r.netWage, 1000);
}

TEST(RunQuiet, ComputesDeductionsButLeavesTheNetWage) {
  WageCase c = MonthCase(1, 3000);
  WageResult r;
  r.netWage = 123;
  NetSearch s;
  RunQuiet(c, r, s, ExampleRates());
  EXPECT_EQ(Pf(r.chamberLevy), 450);
  EXPECT_EQ(r.netWage, 123);
  EXPECT_EQ(Pf(computeNetWage(c.grossWage, r)), Pf(1953.27));
}

TEST(RunTaxOnly, StopsAfterTheWageTax) {
  WageResult r;
  RunTaxOnly(MonthCase(1, 3000), r);
  EXPECT_EQ(Pf(r.wageTax), 44150);
  EXPECT_EQ(r.churchTax, 0);
  EXPECT_EQ(r.healthContribution, 0);
}

}  // namespace
}  // namespace zebri
