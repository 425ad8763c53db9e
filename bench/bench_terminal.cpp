// Bytes the terminal renderer writes for the start screen: the first drawing, a menu move
// (two highlight bars swap colours) and a forced full repaint; then the time each takes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <deque>
#include <string>

#include "app/program.h"
#include "platform/terminal_render.h"
#include "support/temp_dir.h"
#include "ui/headless_device.h"

namespace {

using namespace zebri;

constexpr TerminalSize kSize{25, 80};

// The real start screen, and the same screen after one move of the menu selection.
struct Screens {
  ScreenCells start;
  ScreenCells moved;
};

// Plays the keys through the real program and returns the cells left on its console. The run ends
// by ScriptExhausted once the keys are used up, so that exception is the expected way out; with no
// keys it leaves the first screen.
ScreenCells ShownAfter(std::deque<Key> keys) {
  zebri::testing::TempDir dir;
  dir.write("Stamm.dat", zebri::testing::kExampleStammDat);
  HeadlessDevice dev;
  dev.keys = std::move(keys);
  Program p(dev);
  // A fixed date keeps the cells, and so the byte counts, from depending on the day of the run.
  p.today = [] { return Date{7, 1, 1993}; };
  try {
    RunProgram(p);
  } catch (const ScriptExhausted&) {}
  return p.con.cells();
}

// Both program runs happen once, at the first call; the references handed out stay valid until the
// process ends.
const Screens& StartScreens() {
  static const Screens s{ShownAfter({}), ShownAfter({Key::Special(scan::Down)})};
  return s;
}

struct Figures {
  std::size_t firstPaint, menuMove, repaint;
};

Figures Measure() {
  TerminalRenderer r;
  const Screens& s = StartScreens();
  const CursorState hidden{1, 1, false};
  Figures f{};
  f.firstPaint = r.render(s.start, hidden, kSize).size();
  f.menuMove = r.render(s.moved, hidden, kSize).size();
  // Without this the third render would get the same cells and cursor as the second and measure an
  // unchanged screen.
  r.invalidate();
  f.repaint = r.render(s.moved, hidden, kSize).size();
  return f;
}

void BM_FirstPaint(benchmark::State& state) {
  const ScreenCells& s = StartScreens().start;
  for (auto _ : state) {
    // A new renderer each time has no earlier screen to compare with; its construction is part of
    // the measured time.
    TerminalRenderer r;
    benchmark::DoNotOptimize(r.render(s, {}, kSize));
  }
}
BENCHMARK(BM_FirstPaint);

void BM_MenuMove(benchmark::State& state) {
  const ScreenCells& a = StartScreens().start;
  const ScreenCells& b = StartScreens().moved;
  TerminalRenderer r;
  r.render(a, {}, kSize);
  // The first pass draws b over the a drawn above, the next a over b, so each pass has a change to
  // write.
  bool flip = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(r.render(flip ? a : b, {}, kSize));
    flip = !flip;
  }
}
BENCHMARK(BM_MenuMove);

void BM_Unchanged(benchmark::State& state) {
  const ScreenCells& s = StartScreens().start;
  TerminalRenderer r;
  r.render(s, {}, kSize);
  for (auto _ : state) benchmark::DoNotOptimize(r.render(s, {}, kSize));
}
BENCHMARK(BM_Unchanged);

}  // namespace

int main(int argc, char** argv) {
  // Runs before the benchmarks and fills StartScreens, which keeps the program runs out of their
  // timings.
  const Figures f = Measure();
  std::printf("terminal output for the start screen (bytes)\n");
  std::printf("  first drawing       %6zu\n", f.firstPaint);
  std::printf("  menu move           %6zu   (target under 300)\n", f.menuMove);
  std::printf("  full repaint        %6zu\n", f.repaint);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
