// Bytes the terminal gets for the first drawing of the start screen and for one menu move, and
// the time from start-up to the first drawn screen.
#include <chrono>
#include <cstdio>

#include "app/program.h"
#include "support/counting_device.h"
#include "support/temp_dir.h"

using namespace zebri;
using zebri::testing::CountingDevice;
using zebri::testing::Stop;

int main() {
  zebri::testing::TempDir dir;
  dir.write("Stamm.dat", zebri::testing::kExampleStammDat);

  CountingDevice dev;
  dev.keys = {Key::Special(scan::Down), Key::Special(scan::Down), Key::Special(scan::Up)};
  Program p(dev);
  const auto start = std::chrono::steady_clock::now();
  try {
    RunProgram(p);
  } catch (const Stop&) {}
  const double ms = std::chrono::duration<double, std::milli>(dev.firstWait - start).count();
  std::printf("start-up to the first drawn screen: %.3f ms\n", ms);
  if (!dev.flushes.empty()) std::printf("first full drawing: %zu bytes\n", dev.flushes[0]);
  for (std::size_t i = 1; i < dev.flushes.size(); ++i)
    std::printf("menu move %zu: %zu bytes (target: under 300)\n", i, dev.flushes[i]);
  return 0;
}
