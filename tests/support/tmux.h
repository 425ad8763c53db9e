// Drives a real program in a real terminal for end-to-end tests: tmux runs the command at
// 80 x 25 on a server of its own, keys are sent and the screen is read back.
#pragma once

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace zebri::testing {

// The standard output of a shell command.
inline std::string RunShell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  pclose(pipe);
  return out;
}

inline bool TmuxInstalled() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

class Tmux {
 public:
  explicit Tmux(const std::string& command) : socket_("zebri-test-" + std::to_string(getpid())) {
    RunShell(tmux() + " new-session -d -s t -x 80 -y 25 '" + command + "'");
  }
  ~Tmux() { RunShell(tmux() + " kill-server 2>/dev/null"); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  void keys(const std::string& keys) { RunShell(tmux() + " send-keys -t t " + keys); }
  std::string screen(bool withColours = false) {
    return RunShell(tmux() + " capture-pane -p " + (withColours ? "-e " : "") + "-t t");
  }
  // Waits (up to five seconds) until the screen shows the text; returns the screen.
  std::string waitFor(const std::string& text, bool withColours = false) {
    std::string s;
    for (int i = 0; i < 100; ++i) {
      s = screen(withColours);
      if (s.find(text) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return s;
  }

 private:
  std::string tmux() const { return "tmux -L " + socket_; }
  std::string socket_;
};

// Row `row` (from 1) of a captured screen.
inline std::string Line(const std::string& screen, int row) {
  std::size_t start = 0;
  for (int r = 1; r < row && start != std::string::npos; ++r) {
    start = screen.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return "";
  return screen.substr(start, screen.find('\n', start) - start);
}

}  // namespace zebri::testing
