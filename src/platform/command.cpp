#include "platform/command.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <vector>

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

int RunCommandLine(const std::string& interpreter, const std::string& commandLine) {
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
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = 0;
  const int rc = posix_spawn(&pid, interpreter.c_str(), nullptr, &attr, argv, envp.data());
  posix_spawnattr_destroy(&attr);
  int status = 0;
  if (rc == 0)
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  if (rc != 0) throw RunError(ErrorCodeFromErrno(rc));
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace zebri
