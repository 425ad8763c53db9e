// Bytes the terminal renderer writes for the start screen: the first drawing, a menu move
// (two highlight bars swap colours) and a forced full repaint; then the time each takes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "platform/terminal_render.h"

namespace {

using namespace zebri;

constexpr std::uint8_t kNormal = 0x1F, kHighlight = 0x4F, kTitle = 0x1E, kStatus = 0x1A;
constexpr TerminalSize kSize{25, 80};

void Put(ScreenCells& cells, int row, int col, const std::string& cp437, std::uint8_t attr) {
  for (char c : cp437) cells[CellIndex(row, col++)] = Cell{static_cast<std::uint8_t>(c), attr};
}

void Bar(ScreenCells& s, int row, std::uint8_t attr) {
  for (int c = 30; c < 51; ++c) s[CellIndex(row, c)].attr = attr;
}

// The start screen with its double frame and menu box, entry 1 highlighted.
ScreenCells StartScreen() {
  ScreenCells s;
  s.fill(Cell{' ', kNormal});
  const std::string dbl(78, '\xCD'), sgl(23, '\xC4');
  Put(s, 1, 1, "\xC9" + dbl + "\xBB", kNormal);
  for (int r : {4, 20}) Put(s, r, 1, "\xCC" + dbl + "\xB9", kNormal);
  Put(s, 22, 1, "\xC8" + dbl + "\xBC", kNormal);
  for (int r = 2; r <= 21; ++r)
    if (r != 4 && r != 20) Put(s, r, 1, "\xBA", kNormal), Put(s, r, 80, "\xBA", kNormal);
  Put(s, 2, 4, "Lohn- und Gehalt", kNormal);
  Put(s, 3, 8, "Stand 1993", kNormal);
  Put(s, 2, 26, "ZEBRI-V 93 / V.3.4", kTitle);
  Put(s, 3, 26, "     g\x81ltig ab 01.01.93", kTitle);
  Put(s, 2, 69, "07.01.1993", kNormal);
  Put(s, 5, 28, "\xDA" + sgl + "\xBF", kNormal);
  Put(s, 19, 28, "\xC0" + sgl + "\xD9", kNormal);
  const char* labels[] = {"Nettolohnberechnung", "Stammdatenerfassung", "Einkommensteuer",
                          "Tabellen drucken", "Netto \xC4\xC4> Brutto", "Bedienungshinweise",
                          "Ende"};
  for (int i = 0; i < 7; ++i) {
    Put(s, 6 + 2 * i, 28, "\xB3", kNormal), Put(s, 6 + 2 * i, 52, "\xB3", kNormal);
    Put(s, 6 + 2 * i, 31, labels[i], kNormal);
    if (i < 6) Put(s, 7 + 2 * i, 28, "\xB3" + sgl + "\xB3", kNormal);
  }
  Put(s, 21, 3, "Bitte w\x84hlen Sie  \x18\x19", kStatus);
  Put(s, 6, 30, " Nettolohnberechnung ", kHighlight);
  return s;
}

struct Figures {
  std::size_t firstPaint, menuMove, repaint;
};

Figures Measure() {
  TerminalRenderer r;
  ScreenCells s = StartScreen();
  const CursorState hidden{1, 1, false};
  Figures f{};
  f.firstPaint = r.render(s, hidden, kSize).size();
  Bar(s, 6, kNormal);
  Bar(s, 8, kHighlight);
  f.menuMove = r.render(s, hidden, kSize).size();
  r.invalidate();
  f.repaint = r.render(s, hidden, kSize).size();
  return f;
}

void BM_FirstPaint(benchmark::State& state) {
  const ScreenCells s = StartScreen();
  for (auto _ : state) {
    TerminalRenderer r;
    benchmark::DoNotOptimize(r.render(s, {}, kSize));
  }
}
BENCHMARK(BM_FirstPaint);

void BM_MenuMove(benchmark::State& state) {
  ScreenCells a = StartScreen(), b = a;
  Bar(b, 6, kNormal);
  Bar(b, 8, kHighlight);
  TerminalRenderer r;
  r.render(a, {}, kSize);
  bool flip = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(r.render(flip ? a : b, {}, kSize));
    flip = !flip;
  }
}
BENCHMARK(BM_MenuMove);

void BM_Unchanged(benchmark::State& state) {
  const ScreenCells s = StartScreen();
  TerminalRenderer r;
  r.render(s, {}, kSize);
  for (auto _ : state) benchmark::DoNotOptimize(r.render(s, {}, kSize));
}
BENCHMARK(BM_Unchanged);

}  // namespace

int main(int argc, char** argv) {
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
