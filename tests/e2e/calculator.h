// The real calculator in a real terminal (tmux), with what the end-to-end tests need around it:
// its process id for signals, the state of its terminal, and processes that must be gone.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/temp_dir.h"
#include "support/tmux.h"

namespace zebri::testing {

inline std::string BinaryDir() {
  const char* dir = std::getenv("ZEBRI_BINARY_DIR");
  return dir ? dir : ".";
}

// Polls the condition until it holds; fails the test when it does not within the patience.
template <class Condition>
bool WaitUntil(Condition&& holds, const std::string& what) {
  const auto end = std::chrono::steady_clock::now() + Tmux::kPatience;
  while (!holds()) {
    if (std::chrono::steady_clock::now() > end) {
      ADD_FAILURE() << what << " did not happen within " << Tmux::kPatience.count() << " s";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The state letter of the process in /proc (R, S, T, Z, ...); 0 when it is gone.
inline char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
}

// The process runs (a zombie counts as ended).
inline bool Running(pid_t pid) {
  const char state = ProcessState(pid);
  return state != 0 && state != 'Z';
}

// The process is stopped (by a signal, not traced).
inline bool Stopped(pid_t pid) { return ProcessState(pid) == 'T'; }

// The processes below `pid` (children, their children, ...), as /proc tells.
inline std::vector<pid_t> Descendants(pid_t pid) {
  std::vector<std::pair<pid_t, pid_t>> parentOf;  // (pid, ppid)
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(e.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    pid_t ppid;
    if (rest >> state >> ppid) parentOf.emplace_back(std::stoi(name), ppid);
  }
  std::vector<pid_t> found{pid};
  for (std::size_t i = 0; i < found.size(); ++i)
    for (const auto& [child, parent] : parentOf)
      if (parent == found[i]) found.push_back(child);
  found.erase(found.begin());
  return found;
}

// The terminal of the pane shows a program's own (alternate) screen.
inline bool AlternateScreen(Tmux& t) { return t.command("display -p -t t '#{alternate_on}'") == "1\n"; }

// The pane's line discipline is cooked: lines are edited and echoed.
inline bool Cooked(Tmux& t) {
  std::string tty = t.command("display -p -t t '#{pane_tty}'");
  if (!tty.empty() && tty.back() == '\n') tty.pop_back();
  const std::string mode = RunShell("stty -F " + tty + " -a");
  return mode.find(" icanon") != std::string::npos && mode.find(" echo ") != std::string::npos;
}

// The process id written to the file, once it is there; -1 after the patience.
inline pid_t PidFrom(const std::filesystem::path& file) {
  pid_t pid = -1;
  WaitUntil(
      [&] {
        std::ifstream in(file);
        std::string text;
        if (!std::getline(in, text) || in.eof()) return false;  // not yet written to its end
        pid = static_cast<pid_t>(std::atol(text.c_str()));
        return pid > 1;
      },
      "the process id in " + file.string());
  return pid;
}

// The environment that preloads the library holding the program at a chosen moment
// (hold_fsync/hold_fsync.cpp), followed by the settings that say where.
inline std::string Held(const std::string& settings) {
  return std::string("LD_PRELOAD=") + ZEBRI_HOLD_FSYNC_LIBRARY +
         " ASAN_OPTIONS=verify_asan_link_order=0:$ASAN_OPTIONS " + settings;
}

// The calculator started in `dir` (which should hold its Stamm.dat) with the environment
// settings `env` in front (e.g. "PAGER=cat"), through the command `runner` when one is given
// (e.g. "setpriv --reuid=1234 ..."; the pid file's folder may be written by anyone then). Its
// exit status shows as EXIT=n once it ends.
class Calculator {
 public:
  explicit Calculator(const TempDir& dir, const std::string& env = "", const std::string& runner = "")
      : pidFile_(OpenToAll(scratch_) / "calculator.pid"),
        tmux_("cd " + dir.path().string() + " && env " + env + " " + runner + " sh -c \"echo \\$\\$ >" +
              pidFile_.string() + "; exec " + BinaryDir() + "/dist/ZEBRI93\"; echo EXIT=$?") {}

  Tmux& tmux() { return tmux_; }
  // A folder of the test's own, beside the calculator's, for helper files.
  const std::filesystem::path& scratch() const { return scratch_.path(); }

  pid_t pid() {
    if (pid_ <= 1) pid_ = PidFrom(pidFile_);
    return pid_;
  }
  void signal(int sig) {
    if (pid() > 1) kill(pid(), sig);
  }

  bool alternateScreen() { return AlternateScreen(tmux_); }
  bool cooked() { return Cooked(tmux_); }

 private:
  static const std::filesystem::path& OpenToAll(const TempDir& dir) {
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    return dir.path();
  }

  TempDir scratch_;
  std::filesystem::path pidFile_;
  Tmux tmux_;
  pid_t pid_ = -1;
};

// Writes an executable shell script.
inline void WriteScript(const std::filesystem::path& file, const std::string& body) {
  std::ofstream(file) << "#!/bin/sh\n" << body;
  std::filesystem::permissions(file, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec |
                                         std::filesystem::perms::others_read |
                                         std::filesystem::perms::others_exec);
}

inline const std::string kMenuPrompt = "Bitte w\xC3\xA4hlen Sie";

}  // namespace zebri::testing
