// Engine speed: wage tax table cells (tax-only runs) and whole net-to-gross searches.
#include <benchmark/benchmark.h>

#include <array>

#include "engine/engine.h"

namespace zebri {
namespace {

EngineRates Rates() {
  EngineRates r;
  r.fundRates = {13.4, 12.0, 12.5, 11.8, 13.0};
  r.churchTaxRate = 9;
  r.chamberLevyRate = 0.15;
  r.chamberLevyMax = 30;
  return r;
}

// The 28 cells of a wage tax table row: classes I, III, V, VI without children, then classes I
// to IV with 0.5 to 3 child allowances. As a table computes them: the row's shared part once;
// or each cell on its own.
template <bool kShared>
double RowOfCells(WageCase& c, WageResult& r) {
  const TableRowShare row = computeTableRowShare(c, r.annualTaxWage);
  auto cell = [&] {
    if (kShared) computeWageTaxOfCell(c, row, r);
    else RunTaxOnly(c, r);
    return r.wageTax;
  };
  double sum = 0;
  c.childAllowances = 0;
  for (double taxClass : {1, 3, 5, 6}) {
    c.taxClass = taxClass;
    sum += cell();
  }
  for (double taxClass : {1, 2, 3, 4}) {
    c.taxClass = taxClass;
    for (double children = 0.5; children <= 3; children += 0.5) {
      c.childAllowances = children;
      sum += cell();
    }
  }
  return sum;
}

// The same 28 cells side by side, four at a time, as the table computes them: each cell's
// class lump sums and allowances prepared once, then row after row.
struct RowOfPreparedCells {
  static constexpr double kClasses[28] = {1, 3, 5, 6, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2,
                                          2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4};
  static constexpr double kChildren[28] = {0,   0, 0,   0, 0.5, 1, 1.5, 2, 2.5, 3, 0.5, 1, 1.5, 2,
                                           2.5, 3, 0.5, 1, 1.5, 2, 2.5, 3, 0.5, 1, 1.5, 2, 2.5, 3};
  RowOfPreparedCells(const WageCase& c, const WageResult& r) {
    cases.fill(c);
    results.fill(r);
    for (std::size_t i = 0; i < 28; ++i) {
      cases[i].taxClass = kClasses[i];
      cases[i].childAllowances = kChildren[i];
    }
    prepareWageTaxOfCells(cases, results);
  }
  double operator()(double wage) {
    WageCase c = cases[27];
    c.taxableWage = wage;
    computeWageTaxOfPreparedCells(cases, computeTableRowShare(c, results[27].annualTaxWage), results);
    double sum = 0;
    for (const WageResult& cell : results) sum += cell.wageTax;
    return sum;
  }
  std::array<WageCase, 28> cases;
  std::array<WageResult, 28> results;
};

WageCase TableCase(double period) {
  WageCase c;
  c.period = period;
  c.periodCount = 1;
  return c;
}

// Wage tax cells per second on one core, monthly rows across the table's range.
void BM_WageTaxCellsInLanes(benchmark::State& state) {
  RowOfPreparedCells cells(TableCase(kPeriodMonth), WageResult{});
  double row = 4.65;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cells(row));
    row = row < 20000 ? row + 4.5 : 4.65;
  }
  state.SetItemsProcessed(state.iterations() * 28);
}
BENCHMARK(BM_WageTaxCellsInLanes)->Name("BM_WageTaxCells");

template <bool kShared>
void BM_WageTaxCells(benchmark::State& state) {
  WageCase c = TableCase(kPeriodMonth);
  WageResult r;
  double row = 4.65;
  for (auto _ : state) {
    c.taxableWage = row;
    benchmark::DoNotOptimize(RowOfCells<kShared>(c, r));
    row = row < 20000 ? row + 4.5 : 4.65;
  }
  state.SetItemsProcessed(state.iterations() * 28);
}
BENCHMARK(BM_WageTaxCells<true>)->Name("BM_WageTaxCells/in_series");
BENCHMARK(BM_WageTaxCells<false>)->Name("BM_WageTaxCells/cell_by_cell");

// A whole year table from 0 to 9 000 000 DM: 166 667 rows of 28 cells, on one core; the cells
// side by side as the table computes them, in series, or each on its own.
enum class Cells { InLanes, InSeries, OnTheirOwn };

template <Cells kHow>
void BM_YearTable(benchmark::State& state) {
  WageCase c = TableCase(kPeriodYear);
  WageResult r;
  RowOfPreparedCells inLanes(c, r);
  for (auto _ : state) {
    long cells = 0;
    for (long j = 0; 55.99 + 54.0 * j < 9000000 + 54; ++j) {
      c.taxableWage = 55.99 + 54.0 * j;
      if (kHow == Cells::InLanes) benchmark::DoNotOptimize(inLanes(c.taxableWage));
      else benchmark::DoNotOptimize(RowOfCells<kHow == Cells::InSeries>(c, r));
      cells += 28;
    }
    state.counters["cells"] = static_cast<double>(cells);
  }
  state.SetItemsProcessed(state.iterations() * 166667 * 28);
}
BENCHMARK(BM_YearTable<Cells::InLanes>)->Name("BM_YearTable")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearTable<Cells::InSeries>)->Name("BM_YearTable/in_series")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearTable<Cells::OnTheirOwn>)->Name("BM_YearTable/cell_by_cell")->Unit(benchmark::kMillisecond);

// Whole gross-to-net cases as lohn93 computes them, monthly, every class with and without
// children, wages across the range: four side by side, or one after the other.
template <bool kSideBySide>
void BM_WageCases(benchmark::State& state) {
  const EngineRates rates = Rates();
  std::array<WageCase, 4> cases;
  std::array<WageResult, 4> results;
  std::array<NetSearch, 4> searches;
  double wage = 500;
  long n = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < 4; ++i, ++n) {
      WageCase& c = cases[i];
      c.period = kPeriodMonth;
      c.periodCount = 1;
      c.taxClass = static_cast<double>(1 + n % 6);
      c.childAllowances = static_cast<double>(n % 3);
      c.grossWage = c.taxableWage = c.insurableWage = wage;
      wage = wage < 12000 ? wage + 7.31 : 500;
    }
    if (kSideBySide) {
      RunFullOfCases(cases, results, searches, rates);
    } else {
      for (std::size_t i = 0; i < 4; ++i) RunFull(cases[i], results[i], searches[i], rates);
    }
    benchmark::DoNotOptimize(results);
  }
  state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_WageCases<true>)->Name("BM_WageCases");
BENCHMARK(BM_WageCases<false>)->Name("BM_WageCases/one_by_one");

// One net-to-gross search of a monthly class I case.
void BM_NetSearch(benchmark::State& state) {
  const EngineRates rates = Rates();
  int trials = 0;
  for (auto _ : state) {
    WageCase c;
    c.period = kPeriodMonth;
    c.periodCount = 1;
    c.taxClass = 1;
    c.grossFromNet = true;
    c.grossWage = 2000;
    WageResult r;
    NetSearch s;
    benchmark::DoNotOptimize(RunNetSearch(c, r, s, rates));
    trials = s.trials;
  }
  state.counters["trials"] = trials;
}
BENCHMARK(BM_NetSearch)->Unit(benchmark::kMicrosecond);

// Four net-to-gross searches of monthly cases of classes I to IV side by side, or one after the
// other; per search.
template <bool kSideBySide>
void BM_NetSearches(benchmark::State& state) {
  const EngineRates rates = Rates();
  std::array<WageCase, 4> cases;
  std::array<WageResult, 4> results;
  std::array<NetSearch, 4> searches;
  std::array<SearchOutcome, 4> outcomes;
  for (auto _ : state) {
    for (std::size_t i = 0; i < 4; ++i) {
      cases[i] = WageCase{};
      cases[i].period = kPeriodMonth;
      cases[i].periodCount = 1;
      cases[i].taxClass = static_cast<double>(i + 1);
      cases[i].grossFromNet = true;
      cases[i].grossWage = 1500 + 500 * static_cast<double>(i);
      results[i] = WageResult{};
    }
    if (kSideBySide) {
      RunNetSearchOfCases(cases, results, searches, outcomes, rates);
    } else {
      for (std::size_t i = 0; i < 4; ++i)
        outcomes[i] = RunNetSearch(cases[i], results[i], searches[i], rates);
    }
    benchmark::DoNotOptimize(results);
  }
  state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_NetSearches<true>)->Name("BM_NetSearches")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NetSearches<false>)->Name("BM_NetSearches/one_by_one")->Unit(benchmark::kMicrosecond);

// Net-to-gross searches of varied cases as bench_batch makes them (monthly, daily and weekly,
// every class 0 to 6, child allowances, funds, wanted nets from 500 to 9 000 DM), in blocks of
// 16 side by side as lohn93 computes them; per search.
void BM_NetSearchesOfRows(benchmark::State& state) {
  const EngineRates rates = Rates();
  constexpr std::size_t kBlock = 16;
  std::array<WageCase, kBlock> cases;
  std::array<WageResult, kBlock> results;
  std::array<NetSearch, kBlock> searches;
  std::array<SearchOutcome, kBlock> outcomes;
  long row = 0;
  long trials = 0;
  for (auto _ : state) {
    for (std::size_t k = 0; k < kBlock; ++k, ++row) {
      const long i = row % 100000;
      WageCase& c = cases[k];
      c = WageCase{};
      c.period = i % 7 == 0 ? kPeriodDay : (i % 11 == 0 ? kPeriodWeek : kPeriodMonth);
      c.periodCount = c.period == kPeriodMonth ? 0 : static_cast<double>(1 + i % 5);
      c.taxClass = static_cast<double>(i % 7);
      c.childAllowances = static_cast<double>(i % 5) * 0.5;
      c.healthFund = static_cast<double>(i % 6);
      c.grossWage = 500 + static_cast<double>((i * 37) % 8500) + static_cast<double>(i % 100) / 100;
      c.grossFromNet = true;
      results[k] = WageResult{};
      searches[k] = NetSearch{};
    }
    RunNetSearchOfCases(cases, results, searches, outcomes, rates);
    for (const NetSearch& s : searches) trials += s.trials;
    benchmark::DoNotOptimize(results);
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
  state.counters["trials"] =
      benchmark::Counter(static_cast<double>(trials), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NetSearchesOfRows)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zebri
