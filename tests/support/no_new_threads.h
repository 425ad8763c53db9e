// A test body run in a child process that can start no further thread, for the fallbacks of the
// code that computes on worker threads. The child gives up root (root is never refused a
// thread) and may own no more tasks than it has, so every thread start fails as it does on a
// machine out of processes.
#pragma once

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>
#include <thread>

#include "support/unprivileged.h"

namespace zebri::testing {

enum class ChildVerdict { Passed, Failed, CannotRefuseThreads };

// Runs body() in the child; its result, or CannotRefuseThreads when a thread could still be
// started there.
template <class Body>
ChildVerdict WithoutNewThreads(Body&& body) {
  constexpr int kNotRefused = 3;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return ChildVerdict::CannotRefuseThreads;
  if (pid == 0) {
    const gid_t nobody = Unprivileged::kNobody;
    if (getuid() == 0 && (setgroups(1, &nobody) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
      _exit(kNotRefused);
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_NPROC, &none) != 0) _exit(kNotRefused);
    try {
      std::thread([] {}).join();
      _exit(kNotRefused);
    } catch (const std::system_error&) {}
    const bool passed = body();
    std::fflush(nullptr);
    _exit(passed ? 0 : 1);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return ChildVerdict::Failed;
  if (WEXITSTATUS(status) == kNotRefused) return ChildVerdict::CannotRefuseThreads;
  return WEXITSTATUS(status) == 0 ? ChildVerdict::Passed : ChildVerdict::Failed;
}

}  // namespace zebri::testing
