// Engine speed: wage tax table cells (tax-only runs) and whole net-to-gross searches.
#include <benchmark/benchmark.h>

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

WageCase TableCase(double period) {
  WageCase c;
  c.period = period;
  c.periodCount = 1;
  return c;
}

// Wage tax cells per second on one core, monthly rows across the table's range.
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
BENCHMARK(BM_WageTaxCells<true>)->Name("BM_WageTaxCells");
BENCHMARK(BM_WageTaxCells<false>)->Name("BM_WageTaxCells/cell_by_cell");

// A whole year table from 0 to 9 000 000 DM: 166 667 rows of 28 cells, on one core.
template <bool kShared>
void BM_YearTable(benchmark::State& state) {
  WageCase c = TableCase(kPeriodYear);
  WageResult r;
  for (auto _ : state) {
    long cells = 0;
    for (long j = 0; 55.99 + 54.0 * j < 9000000 + 54; ++j) {
      c.taxableWage = 55.99 + 54.0 * j;
      benchmark::DoNotOptimize(RowOfCells<kShared>(c, r));
      cells += 28;
    }
    state.counters["cells"] = static_cast<double>(cells);
  }
  state.SetItemsProcessed(state.iterations() * 166667 * 28);
}
BENCHMARK(BM_YearTable<true>)->Name("BM_YearTable")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearTable<false>)->Name("BM_YearTable/cell_by_cell")->Unit(benchmark::kMillisecond);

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

}  // namespace
}  // namespace zebri
