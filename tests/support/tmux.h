// Drives a real program in a real terminal for end-to-end tests: tmux runs the command at
// 80 x 25 on a server of its own, keys are sent and the screen is read back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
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

// Every driver has a server of its own, on a socket no other driver of any process uses. The pane
// stays open after the command, however long the test takes, so its last screen can still be read
// (tmux's remain-on-exit would scroll the top row away when the pane dies).
class Tmux {
 public:
  // How long waitFor waits before it fails the test: generous, since a loaded machine is slow
  // and a passing test never waits that long.
  static constexpr std::chrono::seconds kPatience{30};

  explicit Tmux(const std::string& command) : socket_(NewSocketName()) {
    RunShell(tmux() + " -f /dev/null new-session -d -s t -x 80 -y 25 '" + command + "; exec sleep infinity'");
  }
  ~Tmux() {
    RunShell(tmux() + " kill-server 2>/dev/null");
    // kill-server returns before the server has gone: wait until it no longer answers.
    for (int i = 0; i < 200 && std::system((tmux() + " has-session 2>/dev/null").c_str()) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  void keys(const std::string& keys) { RunShell(tmux() + " send-keys -t t " + keys); }
  // Any other tmux command, e.g. "resize-window -t t -x 70 -y 20"; returns its output.
  std::string command(const std::string& args) { return RunShell(tmux() + " " + args); }
  std::string screen(bool withColours = false) {
    return RunShell(tmux() + " capture-pane -p " + (withColours ? "-e " : "") + "-t t");
  }
  // Waits until the screen shows the text and returns the screen; fails the test with the last
  // screen seen when the text does not come.
  std::string waitFor(const std::string& text, bool withColours = false) {
    return waitForAny({text}, withColours);
  }
  // The same for the first of several texts to come.
  std::string waitForAny(std::initializer_list<std::string> texts, bool withColours = false) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    std::string s;
    for (;;) {
      s = screen(withColours);
      for (const std::string& text : texts)
        if (s.find(text) != std::string::npos) return s;
      if (std::chrono::steady_clock::now() > end) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string wanted;
    for (const std::string& text : texts) wanted += (wanted.empty() ? "\"" : " or \"") + text + "\"";
    ADD_FAILURE() << "the screen did not show " << wanted << " within " << kPatience.count()
                  << " s; it showed:\n"
                  << s;
    return s;
  }

 private:
  static std::string NewSocketName() {
    static std::atomic<int> count{0};
    return "zebri-test-" + std::to_string(getpid()) + "-" + std::to_string(++count) + "-" +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  }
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
