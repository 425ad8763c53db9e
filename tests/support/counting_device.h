// A console device for benchmarks: renders every flush like the terminal does and counts the
// bytes; keys come from a script, and Stop is thrown when it runs out.
#pragma once

#include <chrono>
#include <deque>
#include <vector>

#include "platform/console_device.h"
#include "platform/terminal_render.h"

namespace zebri::testing {

struct Stop {};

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

  std::size_t total() const {
    std::size_t t = 0;
    for (std::size_t n : flushes) t += n;
    return t;
  }

  TerminalRenderer renderer;
  std::deque<Key> keys;
  std::vector<std::size_t> flushes;
  std::chrono::steady_clock::time_point firstWait{};
};

}  // namespace zebri::testing
