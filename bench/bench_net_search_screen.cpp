// One whole net-to-gross search as the terminal shows it: every trial drawn and flushed. Prints
// the trials, the bytes the terminal gets and the time per search.
#include <chrono>
#include <cstdio>

#include "app/program.h"
#include "support/counting_device.h"
#include "support/temp_dir.h"

using namespace zebri;
using zebri::testing::CountingDevice;
using zebri::testing::Stop;

namespace {

void Measure(const char* name, double taxClass, double wantedNet) {
  CountingDevice dev;
  Program p(dev);
  StartProgram(p);
  SetColourScheme(p.ui.colours, p.master.monitorType);
  p.wageCase.grossFromNet = true;  // net to gross
  p.wageCase.taxClass = taxClass;
  p.wageCase.grossWage = wantedNet;
  WageScreens s = WageScreensOf(p);
  try {
    OpenWageCaseForm(s);  // draws the form and stops at its first field
  } catch (const Stop&) {}

  const std::size_t before = dev.flushes.size();
  const std::size_t bytesBefore = dev.total();
  RunCalculation(s);
  const std::size_t flushes = dev.flushes.size() - before;
  const std::size_t bytes = dev.total() - bytesBefore;
  const int trials = p.netSearch.trials;

  constexpr int kRepeats = 200;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRepeats; ++i) RunCalculation(s);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kRepeats;

  std::printf(
      "%s: %d trials, %zu flushes that changed the screen, %zu bytes to the terminal (%.0f per trial), "
      "%.3f ms per search\n",
      name, trials, flushes, bytes, trials ? double(bytes) / trials : 0.0, ms);
}

}  // namespace

int main() {
  zebri::testing::TempDir dir;
  dir.write("Stamm.dat", zebri::testing::kExampleStammDat);
  Measure("net 2000.00, class I", 1, 2000);
  Measure("net 1500.00, class V", 5, 1500);
  Measure("net 40000.00, class I", 1, 40000);
  return 0;
}
