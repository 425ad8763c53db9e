// The device behind the console: the real terminal, or a scripted stand-in for tests.
#pragma once

#include <optional>
#include <string>

#include "platform/cell.h"
#include "platform/key.h"

namespace zebri {

class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;
  // Shows the cells and the cursor. The buffer stays valid and is shown again after a resize.
  virtual void present(const ScreenCells& cells, const CursorState& cursor) = 0;
  // Blocks until a key arrives.
  virtual Key waitKey() = 0;
  // Returns a waiting key without blocking.
  virtual std::optional<Key> pollKey() = 0;
  virtual void beep() = 0;
  // Runs a command line through the command interpreter with the screen handed over to it,
  // waits for it and returns its exit status. Throws RunError when no interpreter can be started.
  virtual int runCommand(const std::string& commandLine) = 0;
  // A message shown to the user after the program has left the screen (for an end by an error).
  virtual void setExitMessage(const std::string& cp437Text) = 0;
};

}  // namespace zebri
