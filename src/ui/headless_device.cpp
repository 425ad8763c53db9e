/*
 * Serves waitKey and pollKey from separate queues, so a key scripted for one never reaches the
 * other.
 */
#include "ui/headless_device.h"

#include "platform/run_error.h"

namespace zebri {

HeadlessDevice& HeadlessDevice::type(std::string_view cp437) {
  for (char c : cp437) keys.push_back(Key::Char(static_cast<std::uint8_t>(c)));
  return *this;
}

void HeadlessDevice::present(const ScreenCells& cells, const CursorState& cursor) {
  ++presents;
  // Keeps a pointer, not a copy: shown follows later drawing and must not outlive the cells, while
  // shownCursor stays as presented.
  shown = &cells;
  shownCursor = cursor;
}

Key HeadlessDevice::waitKey() {
  if (keys.empty()) throw ScriptExhausted{};
  Key k = keys.front();
  keys.pop_front();
  return k;
}

std::optional<Key> HeadlessDevice::pollKey() {
  if (pollKeys.empty()) return std::nullopt;
  Key k = pollKeys.front();
  pollKeys.pop_front();
  return k;
}

int HeadlessDevice::runCommand(const std::string& commandLine) {
  // Throws before recording, so commands holds no failed start.
  if (noInterpreter) throw RunError(errc::FileNotFound);
  commands.push_back(commandLine);
  return commandStatus;
}

}  // namespace zebri
