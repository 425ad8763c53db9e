// The console device on a real terminal: raw mode, the alternate screen, keys decoded from the
// terminal's bytes, output through the shadow-copy renderer, and the terminal restored on every
// way out (end, exit, termination signals, crashes as far as possible).
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/console_device.h"
#include "platform/key_decoder.h"
#include "platform/terminal_render.h"

namespace zebri {

class TerminalDevice : public ConsoleDevice {
 public:
  // Takes over the terminal on the two descriptors. Throws std::runtime_error when they are not
  // a terminal, or when another TerminalDevice holds the terminal already.
  explicit TerminalDevice(int inFd = 0, int outFd = 1);
  ~TerminalDevice() override;
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;

  // Renders the cells and writes the output in one write().
  void present(const ScreenCells& cells, const CursorState& cursor) override;
  // Sleeps in poll() until a key arrives; a resize meanwhile repaints the screen. Keys typed
  // while the terminal is too small for the screen are dropped.
  Key waitKey() override;
  std::optional<Key> pollKey() override;
  void beep() override;
  // Hands the terminal (cooked mode, main screen) to the command and takes it back afterwards.
  int runCommand(const std::string& commandLine) override;
  // Printed on stderr, as UTF-8, once the terminal is restored at a normal end.
  void setExitMessage(const std::string& cp437Text) override;

  TerminalSize size() const { return size_; }

  std::string interpreter = "/bin/sh";

 private:
  void enterRawMode();
  void readSize();
  void handleResize();
  void readInput();
  void tellTime();
  void writeOut(const std::string& bytes);

  int in_;
  int out_;
  KeyDecoder decoder_;
  TerminalRenderer renderer_;
  TerminalSize size_{};
  ScreenCells last_{};
  CursorState lastCursor_{};
  bool presented_ = false;
  bool enlargeNotice_ = false;  // the terminal is too small: the notice is shown, keys dropped
  std::chrono::steady_clock::time_point clockMark_{};  // when the decoder was last told the time
};

}  // namespace zebri
