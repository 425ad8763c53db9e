// Bytes the terminal gets for the first drawing of the start screen and for one menu move, and
// the time from start-up to the first drawn screen.
#include <chrono>
#include <cstdio>
#include <deque>

#include "app/program.h"
#include "platform/terminal_render.h"
#include "support/temp_dir.h"

namespace {

using namespace zebri;

struct Stop {};

// Renders every flush like the terminal device and counts the bytes of each.
class CountingDevice : public ConsoleDevice {
 public:
  void present(const ScreenCells& cells, const CursorState& cursor) override {
    const std::size_t n = renderer.render(cells, cursor, TerminalSize{25, 80}).size();
    if (n > 0) flushes.push_back(n);
  }
  Key waitKey() override {
    if (firstWait == std::chrono::steady_clock::time_point{}) firstWait = std::chrono::steady_clock::now();
    if (keys.empty()) throw Stop{};
    Key k = keys.front();
    keys.pop_front();
    return k;
  }
  std::optional<Key> pollKey() override { return std::nullopt; }
  void beep() override {}
  int runCommand(const std::string&) override { return 0; }
  void setExitMessage(const std::string&) override {}

  TerminalRenderer renderer;
  std::deque<Key> keys;
  std::deque<std::size_t> flushes;
  std::chrono::steady_clock::time_point firstWait{};
};

}  // namespace

int main() {
  zebri::testing::TempDir dir;
  dir.write("Stamm.dat", zebri::testing::kExampleStammDat);

  CountingDevice dev;
  dev.keys = {Key::Special(scan::Down), Key::Special(scan::Down), Key::Special(scan::Up)};
  Program p(dev);
  const auto start = std::chrono::steady_clock::now();
  try {
    RunProgram(p);
  } catch (const Stop&) {
  }
  const double ms = std::chrono::duration<double, std::milli>(dev.firstWait - start).count();
  std::printf("start-up to the first drawn screen: %.3f ms\n", ms);
  if (!dev.flushes.empty()) std::printf("first full drawing: %zu bytes\n", dev.flushes[0]);
  for (std::size_t i = 1; i < dev.flushes.size(); ++i)
    std::printf("menu move %zu: %zu bytes (target: under 300)\n", i, dev.flushes[i]);
  return 0;
}
