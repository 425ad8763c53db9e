#include "platform/command.h"

#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/end_signals.h"
#include "platform/run_error.h"

extern char** environ;

namespace zebri {

std::string ExecutableDirectory() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf)) return {};
  std::string path(buf, static_cast<std::size_t>(n));
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string InstalledShareDirectory() {
  const std::string exe = ExecutableDirectory();
  if (exe.empty()) return {};
  const std::string share = exe + "/" + ZEBRI_SHARE_FROM_BIN;
  struct stat st;
  return stat(share.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? share : std::string();
}

std::string PathWithDirectory(const char* path, const std::string& dir) {
  const std::string rest = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  if (dir.empty()) return rest;
  return dir + ":" + rest;
}

namespace {

// The command under way as a job of its own, for EndRunningCommand: its process group and the
// terminal it holds in the foreground (-1: none).
volatile sig_atomic_t gCommandGroup = 0;
volatile sig_atomic_t gCommandTerminal = -1;
volatile sig_atomic_t gCommandStopped = 0;  // it stopped, and we with it

// Makes the group the terminal's foreground. SIGTTOU is held back, since the caller may be in the
// background until it is done. Async-signal-safe.
void SetForeground(pid_t group) {
  const int terminal = gCommandTerminal;
  if (terminal < 0) return;
  sigset_t ttou, previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &previous);
  tcsetpgrp(terminal, group);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// Some process of the group still runs (not stopped, not ended), as /proc tells.
bool GroupRuns(pid_t group) {
  DIR* proc = opendir("/proc");
  if (!proc) return false;
  bool runs = false;
  while (const dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    const std::string path = std::string("/proc/") + entry->d_name + "/stat";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) continue;
    char line[1024];
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!read) continue;
    // "pid (name) state ppid pgrp ...": the name may hold anything but ends at the last ')'.
    const char* close = std::strrchr(line, ')');
    char state = 0;
    int ppid = 0, pgrp = 0;
    if (!close || std::sscanf(close + 1, " %c %d %d", &state, &ppid, &pgrp) != 3) continue;
    if (pgrp == group && std::strchr("TtZX", state) == nullptr) {
      runs = true;
      break;
    }
  }
  closedir(proc);
  return runs;
}

// Waits until every process of the stopped command's group has stopped (at most two seconds):
// a pager that catches the stop first gives the terminal back, and must still hold the
// foreground while it does.
void AwaitGroupStop(pid_t group) {
  for (int i = 0; i < 200 && GroupRuns(group); ++i) usleep(10'000);
}

// Waits for the command to end. A job of its own that is suspended (Ctrl+Z in a pager, or a
// stop from outside passed on to it) suspends us with it, as the whole job would be, and both go
// on together.
int WaitForCommand(pid_t pid, bool ownJob) {
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, ownJob ? WUNTRACED : 0) < 0) {
      if (errno == EINTR) continue;
      return status;
    }
    if (!WIFSTOPPED(status)) return status;
    gCommandStopped = 1;
    AwaitGroupStop(pid);
    SetForeground(getpgrp());
    raise(SIGTSTP);  // dropped by the kernel when our group is orphaned: then both go on at once
    SetForeground(pid);
    kill(-pid, SIGCONT);
    gCommandStopped = 0;
  }
}

}  // namespace

bool StopRunningCommand() {
  const pid_t group = gCommandGroup;
  if (group <= 0 || gCommandStopped) return false;
  return kill(-group, SIGTSTP) == 0;
}

bool EndRunningCommand() {
  const pid_t group = gCommandGroup;
  if (group <= 0) return false;
  gCommandGroup = 0;
  kill(-group, SIGTERM);
  kill(-group, SIGCONT);  // a stopped one ends as well
  SetForeground(getpgrp());
  gCommandTerminal = -1;
  return true;
}

int RunCommandLine(const std::string& interpreter, const std::string& commandLine, int terminal) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e)
    if (std::string_view(*e).substr(0, 5) != "PATH=") env.emplace_back(*e);
  env.push_back("PATH=" +
                PathWithDirectory(PathWithDirectory(std::getenv("PATH"), InstalledShareDirectory()).c_str(),
                                  ExecutableDirectory()));
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::string arg0 = interpreter.substr(interpreter.rfind('/') + 1);
  std::string dashC = "-c", line = commandLine;
  char* argv[] = {arg0.data(), dashC.data(), line.data(), nullptr};

  // As a shell does for a foreground command: the keyboard's signals are the command's alone.
  struct sigaction ignore = {}, oldInt = {}, oldQuit = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, mask;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigemptyset(&mask);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &mask);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  // On our own terminal the command is a job of its own in the foreground, so that it can be
  // ended with everything it started (a pager behind a pipe, say).
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const bool ownJob = terminal >= 0 && tcgetpgrp(terminal) == getpgrp();
  if (ownJob) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawn_file_actions_addtcsetpgrp_np(&actions, terminal);
  }
  posix_spawnattr_setflags(&attr, flags);

  // An end or stop signal waits until the job is known to its handler.
  sigset_t ends = EndSignalsButFaults(), previous;
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) sigaddset(&ends, sig);
  sigprocmask(SIG_BLOCK, &ends, &previous);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, interpreter.c_str(), &actions, &attr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc == 0 && ownJob) {
    gCommandTerminal = terminal;
    gCommandGroup = pid;
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  int status = 0;
  if (rc == 0) {
    status = WaitForCommand(pid, ownJob);
    if (ownJob) {
      gCommandGroup = 0;
      SetForeground(getpgrp());
      gCommandTerminal = -1;
    }
  }
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  if (rc != 0) throw RunError(ErrorCodeFromErrno(rc));
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace zebri
