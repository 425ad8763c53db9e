// A console device without a terminal, for tests: keys come from a script, the screen is read
// back from the console's cells, beeps and commands are counted.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_device.h"

namespace zebri {

// Thrown when a screen waits for a key and the script has none left.
struct ScriptExhausted {};

class HeadlessDevice : public ConsoleDevice {
 public:
  // Keys for waitKey, in order.
  HeadlessDevice& press(Key k) {
    keys.push_back(k);
    return *this;
  }
  HeadlessDevice& press(std::uint8_t scanCode) { return press(Key::Special(scanCode)); }
  // Every byte of the CP437 text as a typed key.
  HeadlessDevice& type(std::string_view cp437);
  HeadlessDevice& enter() { return press(Key::Char(13)); }
  HeadlessDevice& esc() { return press(Key::Char(27)); }

  void present(const ScreenCells& cells, const CursorState& cursor) override;
  Key waitKey() override;
  std::optional<Key> pollKey() override;
  void beep() override { ++beeps; }
  int runCommand(const std::string& commandLine) override;
  void setExitMessage(const std::string& text) override { exitMessage = text; }

  std::deque<Key> keys;      // served by waitKey
  std::deque<Key> pollKeys;  // served by pollKey
  int beeps = 0;
  int presents = 0;
  std::vector<std::string> commands;
  int commandStatus = 0;
  bool noInterpreter = false;  // runCommand then fails as if no shell could be started
  std::string exitMessage;
  const ScreenCells* shown = nullptr;
  CursorState shownCursor{};
};

}  // namespace zebri
