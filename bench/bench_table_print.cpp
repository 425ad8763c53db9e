// Speed of the table print run: a wage tax table printed to a sink that keeps nothing, with the
// keyboard looked at as in a real run. Prints cells and bytes per second.
#include <array>
#include <chrono>
#include <cstdio>

#include "engine/arithmetic.h"
#include "platform/terminal_render.h"
#include "tables/table_rows.h"
#include "tables/table_screens.h"
#include "ui/headless_device.h"

namespace zebri {
namespace {

// Counts the bytes and drops them.
struct NullSink : PrinterSink {
  void open() override {}
  void write(std::string_view bytes) override { count += bytes.size(); }
  void close() override {}
  std::size_t count = 0;
};

// Renders every present as the terminal does (the output is dropped): each poll of the run
// presents the screen first.
struct RenderingDevice : HeadlessDevice {
  void present(const ScreenCells& cells, const CursorState& cursor) override {
    HeadlessDevice::present(cells, cursor);
    rendered += renderer.render(cells, cursor, TerminalSize{}).size();
  }
  TerminalRenderer renderer;
  std::size_t rendered = 0;
};

struct Figures {
  double seconds;
  double cells;
  std::size_t bytes;
};

template <class Device>
Figures TimeTable(double table, double from, double to, double rowWidth) {
  Device dev;
  Console con(dev);
  Ui ui(con);
  WageCase wageCase;
  WageResult result;
  PrinterCodes codes;
  SetPrinterCodes(codes, 1);
  NullSink sink;
  Printer printer(sink);
  TableChoice choice;
  choice.tableNumber = table;
  choice.fromAmount = from;
  choice.toAmount = to;
  TableScreens s{ui, wageCase, result, codes, printer, choice};
  const auto start = std::chrono::steady_clock::now();
  PrintTable(s);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const double rows = (to - from) / rowWidth + 1;
  return {took.count(), rows * 28, sink.count};
}

// The same rows through the engine alone on one core, as bench_engine computes them: each cell
// prepared once, then row after row the row's shared part and its 28 cells four at a time side
// by side; nothing is formatted or printed.
double EngineOnly(double period, double first, double width, double to) {
  WageCase c;
  c.period = period;
  c.periodCount = 1;
  std::array<WageCase, kCellsPerRow> cases;
  std::array<WageResult, kCellsPerRow> results{};
  cases.fill(c);
  for (std::size_t cell = 0; cell < kCellsPerRow; ++cell) {
    cases[cell].taxClass = kTableCells[cell].taxClass;
    cases[cell].childAllowances = kTableCells[cell].childAllowances;
  }
  prepareWageTaxOfCells(cases, results);
  double sum = 0;
  const auto start = std::chrono::steady_clock::now();
  for (double amount = first;; amount = Store(Ext(amount) + width)) {
    c.taxableWage = amount;
    computeWageTaxOfPreparedCells(cases, computeTableRowShare(c, results.back().annualTaxWage), results);
    for (const WageResult& r : results) sum += r.wageTax;
    if (to <= amount) break;
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (sum < 0) std::printf("?");
  return took.count();
}

void Report(const char* name, const Figures& f) {
  std::printf("%-40s %8.2f s  %12.0f cells  %10.0f cells/s  %12zu bytes  %10.0f bytes/s\n", name, f.seconds,
              f.cells, f.cells / f.seconds, f.bytes, static_cast<double>(f.bytes) / f.seconds);
}

}  // namespace
}  // namespace zebri

int main(int argc, char** argv) {
  using namespace zebri;
  // The whole year table (0 to 9 000 000 DM, 4.7 million cells) with "full" as argument.
  const bool full = argc > 1 && std::string_view(argv[1]) == "full";
  Report("month table 0 to 100 000 DM", TimeTable<HeadlessDevice>(1, 0, 100000, 4.5));
  Report("special day table 0 to 3 000 DM", TimeTable<HeadlessDevice>(6, 0, 3000, 0.15));
  const double to = full ? 9000000 : 900000;
  const Figures year = TimeTable<HeadlessDevice>(4, 0, to, 54);
  Report(full ? "year table 0 to 9 000 000 DM" : "year table 0 to 900 000 DM", year);
  const double engine = EngineOnly(kPeriodYear, 1.99, 54, to);
  std::printf("%-40s %8.2f s   print run / engine only %5.2f\n", "  the same rows, engine only, one core",
              engine, year.seconds / engine);
  Report("month table, screen rendered per poll", TimeTable<RenderingDevice>(1, 0, 100000, 4.5));
  return 0;
}
