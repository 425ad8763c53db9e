// The ending signals, and the collected printer bytes the end-signal handler writes.
#include "platform/end_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace zebri {

namespace {

// Ending by default on Linux (SIGKILL cannot be caught); the real-time signals are added at run
// time.
constexpr int kEndSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2,
    SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,
};

struct Collected {
  std::atomic<int> fd{-1};
  std::atomic<const char*> data{nullptr};
  std::atomic<std::size_t> size{0};
};
Collected gCollected;
// Lock-free, so that a handler may use them.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<const char*>::is_always_lock_free &&
              std::atomic<std::size_t>::is_always_lock_free);

// What AtEndSignal was given; the count grows only after its slot is filled.
constexpr int kMaxEndActions = 8;
void (*gEndActions[kMaxEndActions])() = {};
std::atomic<int> gEndActionCount{0};

void RunEndActions(int sig) {
  const int count = gEndActionCount.load();
  for (int i = 0; i < count; ++i) gEndActions[i]();
  ::signal(sig, SIG_DFL);
  ::raise(sig);  // delivered once the handler returns
}

}  // namespace

sigset_t EndSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kEndSignals) sigaddset(&set, sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&set, sig);
  return set;
}

sigset_t EndSignalsButFaults() {
  sigset_t set = EndSignals();
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigdelset(&set, sig);
  return set;
}

EndSignalsHeld::EndSignalsHeld() {
  const sigset_t set = EndSignals();
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

EndSignalsHeld::~EndSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

void AnnounceCollectedBytes(int fd, const char* data, std::size_t size) {
  const std::size_t shown = fd < 0 || data == nullptr ? 0 : size;
  // The same bytes, grown or written out (every printed line): the size alone, without the
  // full fences of the general case.
  if (gCollected.fd.load(std::memory_order_relaxed) == fd &&
      gCollected.data.load(std::memory_order_relaxed) == data) {
    gCollected.size.store(shown, std::memory_order_release);
    return;
  }
  // The size goes first and last, so that a handler never pairs a size with the wrong bytes.
  gCollected.size.store(0);
  gCollected.fd.store(fd);
  gCollected.data.store(data);
  gCollected.size.store(shown);
}

void AtEndSignal(void (*action)()) {
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  const int count = gEndActionCount.load();
  if (count < kMaxEndActions) {
    gEndActions[count] = action;
    gEndActionCount.store(count + 1);
  }
  if (count == 0) {
    const sigset_t ends = EndSignals();
    struct sigaction handler {};
    handler.sa_handler = RunEndActions;
    handler.sa_mask = ends;
    for (int sig = 1; sig < NSIG; ++sig)
      if (sigismember(&ends, sig) == 1) sigaction(sig, &handler, nullptr);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void WriteCollectedBytes() {
  const std::size_t size = gCollected.size.exchange(0);
  const int fd = gCollected.fd.load();
  const char* data = gCollected.data.load();
  if (size == 0 || fd < 0 || data == nullptr) return;
  const int saved = errno;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n > 0) done += static_cast<std::size_t>(n);
    else if (n < 0 && errno == EINTR) continue;
    else break;
  }
  errno = saved;
}

}  // namespace zebri
