// Cases computed side by side (engine/lanes.h) against the same cases one at a time: every
// field of every result, bit for bit, in groups of every size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/engine.h"
#include "fixtures.h"

namespace zebri {
namespace {

using test::MonthCase;
using test::Period;

// Equal down to the bits (NaN included); for records of doubles alone.
template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// A small generator of the same sequence everywhere.
struct Rng {
  std::uint64_t s;
  std::uint64_t next() {
    std::uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  double pick(std::initializer_list<double> values) { return values.begin()[next() % values.size()]; }
  // An amount in pfennigs up to `cents`, or one of the step ends and limits where rules turn.
  double amount(long cents) {
    if (next() % 4 == 0)
      return pick({0, 0.01, 4.65, 4.66, 468.65, 1003.65, 5400, 5400.01, 7200, 7200.01, 10003.65, 36000, 64800,
                   86400, 120042, -52.01, -3.5, 9000000});
    return static_cast<double>(static_cast<long>(next() % static_cast<std::uint64_t>(cents))) / 100;
  }
};

// Amounts up to 20 000 DM a month, in pfennigs, for the period.
long CentsOf(double period) {
  return period == kPeriodDay    ? 100000
         : period == kPeriodWeek ? 500000
         : period == kPeriodYear ? 24000000
                                 : 2000000;
}

// The cells of wage tax table rows, side by side in groups of one to seven, against each cell
// computed on its own with the same previous result: every class 0 to 6 with 0 to 3 child
// allowances, each period and table kind, from below zero past the top tariff zone.
TEST(Lanes, TableCellsAreThoseComputedOneByOne) {
  Rng rng{23};
  long cells = 0;
  for (double period : {kPeriodMonth, kPeriodDay, kPeriodWeek, kPeriodYear}) {
    for (double kind : {kTableGeneral, kTableSpecial}) {
      WageCase c = Period(MonthCase(1, 0), period, period == kPeriodDay || period == kPeriodWeek ? 3 : 1);
      c.tableKind = kind;
      WageResult previous;
      for (int row = 0; row < 2000; ++row) {
        c.taxableWage = rng.amount(period == kPeriodYear ? 20000000 : 2000000);
        c.periodAllowance = rng.pick({0, 0, 25.5, 300});
        const TableRowShare share = computeTableRowShare(c, previous.annualTaxWage);
        const std::size_t n = 1 + rng.next() % 7;
        std::vector<WageCase> cases(n, c);
        std::vector<WageResult> side(n, previous), alone(n, previous);
        for (std::size_t i = 0; i < n; ++i) {
          cases[i].taxClass = static_cast<double>(rng.next() % 7);
          cases[i].childAllowances = static_cast<double>(rng.next() % 7) / 2;
          computeWageTaxOfCell(cases[i], share, alone[i]);
        }
        computeWageTaxOfCells(cases, share, side);
        for (std::size_t i = 0; i < n; ++i, ++cells) {
          ASSERT_TRUE(SameBits(side[i], alone[i]))
              << cases[i] << "\nside by side: " << side[i] << "\nalone: " << alone[i];
        }
        previous = alone[n - 1];
      }
    }
  }
  EXPECT_GT(cells, 8 * 2000);
}

// Cells prepared once and computed row after row against the same cells computed anew in each
// row: every class 0 to 6 with 0 to 3 child allowances, each period and table kind, rows from
// below zero past the top tariff zone; each cell keeps its own result from row to row.
TEST(Lanes, PreparedCellsAreThoseComputedAnew) {
  Rng rng{1993};
  for (double period : {kPeriodMonth, kPeriodDay, kPeriodWeek, kPeriodYear}) {
    for (double kind : {kTableGeneral, kTableSpecial}) {
      WageCase c = Period(MonthCase(1, 0), period, period == kPeriodDay || period == kPeriodWeek ? 3 : 1);
      c.tableKind = kind;
      c.periodAllowance = rng.pick({0, 25.5, 300});
      const std::size_t n = 1 + rng.next() % 30;
      std::vector<WageCase> cases(n, c);
      std::vector<WageResult> prepared(n), anew(n);
      for (std::size_t i = 0; i < n; ++i) {
        cases[i].taxClass = static_cast<double>(rng.next() % 7);
        cases[i].childAllowances = static_cast<double>(rng.next() % 7) / 2;
        prepared[i].tariffRoundedIncome = anew[i].tariffRoundedIncome = rng.amount(100000);
      }
      prepareWageTaxOfCells(cases, prepared);
      for (int row = 0; row < 1000; ++row) {
        c.taxableWage = rng.amount(period == kPeriodYear ? 20000000 : 2000000);
        const TableRowShare share = computeTableRowShare(c, anew[n - 1].annualTaxWage);
        computeWageTaxOfPreparedCells(cases, share, prepared);
        computeWageTaxOfCells(cases, share, anew);
        for (std::size_t i = 0; i < n; ++i) {
          ASSERT_TRUE(SameBits(prepared[i], anew[i]))
              << cases[i] << "\nprepared: " << prepared[i] << "\nanew: " << anew[i];
        }
      }
    }
  }
}

// Whole wage cases: RunFull of several cases side by side against each case alone, with every
// class, church tax or none, each fund (none, 1 to 5 and one outside the master data), the
// insurances, periods with day and week counts (0 among them), net-to-gross set-ups and amounts
// at the contribution ceilings and the levy's threshold.
TEST(Lanes, WageCasesAreThoseComputedOneByOne) {
  EngineRates rates = test::ExampleRates();
  rates.fundRates = {13.4, 12.0, 12.5, 11.8, 13.0};
  rates.chamberLevyMinGross = 400;
  Rng rng{93};
  for (int group = 0; group < 3000; ++group) {
    const std::size_t n = 1 + rng.next() % 6;
    std::vector<WageCase> cases(n);
    std::vector<WageResult> results(n);
    std::vector<NetSearch> searches(n);
    for (WageCase& c : cases) {
      c.period = rng.pick({kPeriodMonth, kPeriodMonth, kPeriodDay, kPeriodWeek, kPeriodYear, 0});
      c.periodCount = rng.pick({0, 1, 1, 3, 21});
      c.tableKind = rng.pick({kTableGeneral, kTableSpecial});
      c.healthFund = rng.pick({0, 1, 2, 3, 4, 5, 7});
      c.pensionInsured = rng.pick({0, 1});
      c.unemploymentInsured = rng.pick({0, 1});
      c.churchTaxLiable = rng.pick({0, 1, 1});
      c.taxClass = static_cast<double>(rng.next() % 7);
      c.childAllowances = static_cast<double>(rng.next() % 9) / 2;
      c.periodAllowance = rng.pick({0, 0, 120, 1000.5});
      c.grossWage = rng.amount(CentsOf(c.period));
      c.taxableWage = rng.next() % 3 == 0 ? rng.amount(CentsOf(c.period)) : c.grossWage;
      c.insurableWage = rng.next() % 3 == 0 ? rng.amount(CentsOf(c.period)) : c.grossWage;
      c.payoutAdjustment = rng.pick({0, -25.3});
      c.grossFromNet = rng.next() % 5 == 0;
    }
    for (std::size_t i = 0; i < n; ++i) results[i].annualTaxWage = rng.amount(5000000);
    std::vector<WageCase> aloneCases = cases;
    std::vector<WageResult> aloneResults = results;
    std::vector<NetSearch> aloneSearches = searches;
    for (std::size_t i = 0; i < n; ++i) RunFull(aloneCases[i], aloneResults[i], aloneSearches[i], rates);
    RunFullOfCases(cases, results, searches, rates);
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_TRUE(SameBits(results[i], aloneResults[i]) && cases[i] == aloneCases[i] &&
                  searches[i] == aloneSearches[i])
          << "group " << group << ", case " << i << ": " << aloneCases[i] << "\nside by side: " << results[i]
          << "\nalone: " << aloneResults[i];
    }
  }
}

// The net wage of the case's gross wage, taken as its taxable and insurable wage too.
double NetOfGross(WageCase c, const EngineRates& rates) {
  c.taxableWage = c.insurableWage = c.grossWage;
  c.grossFromNet = false;
  WageResult r;
  NetSearch s;
  RunFull(c, r, s, rates);
  return r.netWage;
}

// A wanted net wage whose search ends at a step end of the yearly wage for tax, so that its
// last trials fall on both sides of the step: the net wage of a gross wage of the step's last
// pfennig, or one pfennig more.
double NetAtStepEnd(WageCase c, Rng& rng, const EngineRates& rates) {
  const double j = static_cast<double>(rng.next() % 2000);
  c.grossWage = c.period == kPeriodDay    ? 0.14 + 0.15 * j
                : c.period == kPeriodWeek ? 1.07 + 1.05 * j
                : c.period == kPeriodYear ? 55.99 + 54 * j
                                          : 4.65 + 4.5 * j;
  c.grossWage *= c.period == kPeriodDay || c.period == kPeriodWeek ? c.periodCount : 1;
  c.grossWage += rng.pick({0, 0.01});
  return NetOfGross(c, rates);
}

// A wanted net wage of a gross wage at one of the insurance ceilings of the period or a pfennig
// beside it, so that the last trials fall on both sides of the ceiling.
double NetAtCeiling(WageCase c, Rng& rng, const EngineRates& rates) {
  const double units = c.period == kPeriodDay || c.period == kPeriodWeek ? c.periodCount : 1;
  const double month = rng.pick({5400, 7200});
  c.grossWage = c.period == kPeriodDay    ? month / 30 * units
                : c.period == kPeriodWeek ? month / 30 * 7 * units
                : c.period == kPeriodYear ? month * 12
                                          : month;
  c.grossWage += rng.pick({-0.01, 0, 0.01});
  return NetOfGross(c, rates);
}

// A search as the result screen runs it: every trial computed in full.
SearchOutcome SearchTrialByTrial(WageCase& c, WageResult& r, NetSearch& s, const EngineRates& rates) {
  StartNetSearch(c, s);
  for (;;) {
    RunTrial(c, r, rates);
    const SearchOutcome outcome = NetSearchStep(c, s, r.netWage);
    if (outcome != SearchOutcome::NextTrial) return outcome;
  }
}

// Whole net-to-gross searches side by side (RunNetSearch for a group of one) against each search
// trial by trial. Side by side a trial takes the wage tax and the church tax of the trial before
// where its wages prove them the same, so the cases are those where that would go wrong: trials
// crossing a table step, day and week counts of 0 (the yearly wage then comes from the trial
// before) and a period outside 1 to 4, class 0 (the tariff's rounded income stays that of
// before), classes V and VI, church tax, the special table, allowances, every period, wanted
// net wages that are negative or that no gross wage pays, searches ending at an insurance
// ceiling (the contributions of a trial above it are those of the trial before), results left
// by other cases; in
// groups of one to thirteen, so that lanes whose search has ended take the next case while the
// others go on.
TEST(Lanes, NetSearchesAreThoseRunOneByOne) {
  EngineRates rates = test::ExampleRates();
  rates.fundRates = {13.4, 12.0, 12.5, 11.8, 13.0};
  rates.chamberLevyMinGross = 400;
  Rng rng{1993};
  long searched = 0;
  for (int group = 0; group < 1500; ++group) {
    const std::size_t n = 1 + rng.next() % 13;
    std::vector<WageCase> cases(n);
    std::vector<WageResult> results(n);
    std::vector<NetSearch> searches(n);
    std::vector<SearchOutcome> outcomes(n);
    for (std::size_t i = 0; i < n; ++i) {
      WageCase& c = cases[i];
      c = MonthCase(static_cast<double>(rng.next() % 7), 0, static_cast<double>(rng.next() % 5) / 2);
      c.period = rng.pick({kPeriodMonth, kPeriodMonth, kPeriodDay, kPeriodWeek, kPeriodYear, 0});
      c.periodCount = rng.pick({1, 5, 0, 3});
      c.tableKind = rng.pick({kTableGeneral, kTableGeneral, kTableSpecial});
      c.churchTaxLiable = rng.pick({0, 1});
      c.healthFund = rng.pick({0, 1, 2, 5});
      c.pensionInsured = rng.pick({1, 1, 0});
      c.unemploymentInsured = rng.pick({1, 1, 0});
      c.periodAllowance = rng.pick({0, 0, 0, 120.5});
      switch (rng.next() % 6) {
        case 0:
        case 1: c.grossWage = NetAtStepEnd(c, rng, rates); break;
        case 2: c.grossWage = NetAtCeiling(c, rng, rates); break;
        default: c.grossWage = rng.amount(CentsOf(c.period)); break;
      }
      c.grossWage += rng.pick({-10, 0, 1e300}) * (rng.next() % 8 == 0);
      c.grossFromNet = true;
      results[i].annualTaxWage = rng.amount(5000000);
      results[i].tariffRoundedIncome = rng.amount(5000000);
      results[i].wageTax = rng.amount(100000);
      results[i].churchTax = rng.amount(10000);
      results[i].healthBase = results[i].pensionBase = results[i].unemploymentBase =
          rng.pick({0, 5400, 7200});
      results[i].healthContribution = results[i].pensionContribution = rng.amount(100000);
    }
    std::vector<WageCase> aloneCases = cases;
    std::vector<WageResult> aloneResults = results;
    std::vector<NetSearch> aloneSearches = searches;
    std::vector<SearchOutcome> aloneOutcomes(n);
    for (std::size_t i = 0; i < n; ++i)
      aloneOutcomes[i] = SearchTrialByTrial(aloneCases[i], aloneResults[i], aloneSearches[i], rates);
    if (n == 1) outcomes[0] = RunNetSearch(cases[0], results[0], searches[0], rates);
    else RunNetSearchOfCases(cases, results, searches, outcomes, rates);
    for (std::size_t i = 0; i < n; ++i, ++searched) {
      ASSERT_TRUE(SameBits(results[i], aloneResults[i]) && cases[i] == aloneCases[i] &&
                  searches[i] == aloneSearches[i] && outcomes[i] == aloneOutcomes[i])
          << "group " << group << ", case " << i << ": " << aloneCases[i] << "\nside by side: " << results[i]
          << " " << searches[i] << "\nalone: " << aloneResults[i] << " " << aloneSearches[i];
    }
  }
  EXPECT_GT(searched, 8000);
}

// The tariff of several incomes at once, by both entries (that of whole cases takes the zone
// without a branch): every class, around each zone's bounds and the Splittingtabelle's doubled
// ones, incomes of every zone in pfennigs, and those no zone bound holds (below zero, beyond
// the table of the progressive zone and the cuts' range, infinite, NaN).
TEST(Lanes, TariffsAreThoseComputedOneByOne) {
  std::vector<TariffCase> cases;
  for (double bound : {0.0, 5616.0, 8100.0, 8153.0, 120042.0, 11232.0, 16306.0, 240084.0, 9000000.0}) {
    for (double delta : {-54.0, -1.0, -0.01, 0.0, 0.01, 0.5, 53.99, 54.0, 1000.37}) {
      for (double taxClass = 0; taxClass <= 6; ++taxClass) cases.push_back({bound + delta, taxClass, 17});
    }
  }
  Rng rng{54};
  for (int i = 0; i < 3000; ++i)
    cases.push_back({rng.amount(30000000), static_cast<double>(rng.next() % 7), 17});
  for (double income : {-1e300, -8200.0, 1e19, 0x1p63, 1e300, HUGE_VAL, -HUGE_VAL, std::nan("")}) {
    for (double taxClass = 0; taxClass <= 6; ++taxClass) cases.push_back({income, taxClass, 17});
  }
  std::vector<TariffResult> side(cases.size());
  std::vector<TariffResult> ofCases(cases.size());
  IncomeTaxTariffs(cases, side);
  IncomeTaxTariffsOfCases(cases, ofCases);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const TariffCase& c = cases[i];
    const TariffResult alone = IncomeTaxTariff(c.taxableIncome, c.taxClass, c.previousRoundedIncome);
    EXPECT_TRUE(SameBits(side[i], alone) && SameBits(ofCases[i], alone))
        << c.taxableIncome << " class " << c.taxClass << ": " << alone << " alone, " << side[i] << " and "
        << ofCases[i] << " side by side";
  }
}

}  // namespace
}  // namespace zebri
