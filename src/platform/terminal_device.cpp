#include "platform/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "platform/command.h"
#include "platform/cp437.h"
#include "platform/end_signals.h"
#include "platform/files.h"

namespace zebri {

namespace {

// What the signal handlers need; only async-signal-safe work touches it from a handler.
struct TerminalState {
  volatile sig_atomic_t raw = 0;        // the terminal is ours and must be given back
  volatile sig_atomic_t resized = 0;    // also: repaint everything (after a stop)
  volatile sig_atomic_t suspended = 0;  // given back for a stop; taken again on continue
  int in = -1;
  int out = -1;
  termios original{};
  termios rawMode{};
  int wakeRead = -1;  // self-pipe: a resize wakes poll()
  int wakeWrite = -1;
  pid_t mainThread = 0;  // the thread that owns the terminal, the files and the printer's bytes
  bool owned = false;
};

TerminalState g;
std::string gExitMessage;  // CP437

// The stops that the terminal's job control sends; a stop from outside may be any of them.
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
struct sigaction gPrevious[NSIG];  // by signal number: the end and stop signals, SIGWINCH, SIGCONT
struct sigaction gStopAction;      // ours, put back after each stop
stack_t gPreviousAltStack;
alignas(16) char gAltStack[64 * 1024];  // handlers still run after a stack overflow

// Cooked mode, colours reset, cursor shown, main screen; `always` also when a command had the
// terminal. Async-signal-safe.
void RestoreTerminal(int when, bool always = false) {
  if (!g.raw && !always) return;
  g.raw = 0;
  static const char kLeave[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
  const ssize_t n = write(g.out, kLeave, sizeof kLeave - 1);
  (void)n;
  tcsetattr(g.in, when, &g.original);
}

// Raw mode and the alternate screen again, and a full repaint asked of the program.
void RetakeTerminal() {
  g.raw = 1;
  tcsetattr(g.in, TCSANOW, &g.rawMode);
  static const char kEnter[] = "\x1b[?1049h";
  ssize_t n = write(g.out, kEnter, sizeof kEnter - 1);
  g.resized = 1;
  n = write(g.wakeWrite, "w", 1);
  (void)n;
}

void OnEndSignal(int sig, siginfo_t* info, void*) {
  // Sent from outside and taken by another thread (the table workers take the faults): passed
  // on to the program's own thread, which holds it back while a file or the printer's bytes are
  // half changed. A thread's own abort() is handled where it happens.
  if (info && info->si_code <= 0 && info->si_pid != getpid() && g.mainThread > 0 &&
      gettid() != g.mainThread) {
    tgkill(getpid(), g.mainThread, sig);
    return;
  }
  // A command that has the terminal ends with us; the terminal is then ours to restore.
  const bool commandEnded = EndRunningCommand();
  RemovePendingTemporaryFile();
  WriteCollectedBytes();
  RestoreTerminal(TCSANOW, commandEnded);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);  // delivered with the default action once the handler returns
}

// A stop from outside: the terminal is given back while the program is stopped. A command that
// runs as a job of its own (the manual's pager) is stopped instead, and its stop stops us with
// it. A stop that the kernel drops (the process group is orphaned: the program is a terminal's
// first process, say) leaves the program running: the terminal is taken back at once.
void OnStop(int sig) {
  const int saved = errno;
  if (StopRunningCommand()) {
    errno = saved;
    return;
  }
  if (g.raw) {
    RestoreTerminal(TCSANOW);  // the other stops are held back meanwhile: no SIGTTOU stops this
    g.suspended = 1;
  }
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, sig);
  raise(sig);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // stops here until continued; SIGCONT's handler runs
  sigaction(sig, &gStopAction, nullptr);
  if (g.suspended) {
    g.suspended = 0;  // not continued, so not stopped
    RetakeTerminal();
  }
  errno = saved;
}

// On continue the terminal may be in any mode: raw mode again, and the screen repainted.
void OnContinue(int) {
  const int saved = errno;
  if (g.raw || g.suspended) {
    g.suspended = 0;
    RetakeTerminal();
  }
  errno = saved;
}

void OnResize(int) {
  const int saved = errno;
  g.resized = 1;
  const ssize_t n = write(g.wakeWrite, "w", 1);
  (void)n;
  errno = saved;
}

void PrintExitMessage() {
  if (gExitMessage.empty()) return;
  std::string text;
  for (char c : gExitMessage) {
    if (c == '\n') text += c;
    else text += GlyphUtf8(static_cast<std::uint8_t>(c));
  }
  text += '\n';
  gExitMessage.clear();
  const ssize_t n = write(STDERR_FILENO, text.data(), text.size());
  (void)n;
}

void AtExit() {
  RestoreTerminal(TCSADRAIN);
  PrintExitMessage();
}

void InstallHandlers() {
  stack_t alt{};
  alt.ss_sp = gAltStack;
  alt.ss_size = sizeof gAltStack;
  sigaltstack(&alt, &gPreviousAltStack);
  const sigset_t ends = EndSignals();
  struct sigaction sa {};
  sa.sa_mask = EndSignalsButFaults();  // one way out at a time, and no stop (SIGTTOU) in its restore
  for (int sig : kStopSignals) sigaddset(&sa.sa_mask, sig);
  sa.sa_sigaction = OnEndSignal;
  sa.sa_flags = SA_ONSTACK | SA_SIGINFO;
  for (int sig = 1; sig < NSIG; ++sig)
    if (sigismember(&ends, sig) == 1) sigaction(sig, &sa, &gPrevious[sig]);
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnResize;
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, &gPrevious[SIGWINCH]);
  sa.sa_handler = OnContinue;
  sigaction(SIGCONT, &sa, &gPrevious[SIGCONT]);
  sa.sa_handler = OnStop;
  for (int sig : kStopSignals) sigaddset(&sa.sa_mask, sig);
  gStopAction = sa;
  for (int sig : kStopSignals) sigaction(sig, &sa, &gPrevious[sig]);
}

void RemoveHandlers() {
  const sigset_t ends = EndSignals();
  for (int sig = 1; sig < NSIG; ++sig)
    if (sigismember(&ends, sig) == 1) sigaction(sig, &gPrevious[sig], nullptr);
  for (int sig : {SIGWINCH, SIGCONT, SIGTSTP, SIGTTIN, SIGTTOU}) sigaction(sig, &gPrevious[sig], nullptr);
  sigaltstack(&gPreviousAltStack, nullptr);
}

}  // namespace

TerminalDevice::TerminalDevice(int inFd, int outFd) : in_(inFd), out_(outFd) {
  if (!isatty(in_) || !isatty(out_))
    throw std::runtime_error("ZEBRI93 muss in einem Terminal laufen (Ein- und Ausgabe sind kein Terminal).");
  if (g.owned) throw std::runtime_error("Das Terminal ist bereits in Gebrauch.");
  termios original{};
  if (tcgetattr(in_, &original) != 0)
    throw std::runtime_error("Die Terminal-Einstellungen lassen sich nicht lesen.");
  int wake[2];
  if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0)
    throw std::runtime_error("Kein Kanal für Größenänderungen des Terminals.");
  g.in = in_;
  g.out = out_;
  g.original = original;
  g.wakeRead = wake[0];
  g.wakeWrite = wake[1];
  g.mainThread = gettid();
  g.resized = 0;
  g.owned = true;
  static const bool atExitRegistered = (std::atexit(AtExit), true);
  (void)atExitRegistered;
  InstallHandlers();
  readSize();
  enlargeNotice_ = TooSmallForTheScreen(size_);
  enterRawMode();
  clockMark_ = std::chrono::steady_clock::now();
}

TerminalDevice::~TerminalDevice() {
  RestoreTerminal(TCSADRAIN);
  RemoveHandlers();
  close(g.wakeRead);
  close(g.wakeWrite);
  g.wakeRead = g.wakeWrite = -1;
  g.suspended = 0;
  g.owned = false;
  PrintExitMessage();
}

// Keeps ISIG so that Ctrl+C still ends the program (restoring the terminal on the way); Ctrl+Z
// and Ctrl+\ arrive as the bytes 26 and 28, and no flow control swallows Ctrl+S and Ctrl+Q.
void TerminalDevice::enterRawMode() {
  termios raw = g.original;
  raw.c_iflag &= ~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | INPCK | PARMRK | BRKINT);
  raw.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
  raw.c_lflag |= ISIG;
  raw.c_cflag = (raw.c_cflag & ~(CSIZE | PARENB)) | CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  g.rawMode = raw;
  g.raw = 1;
  tcsetattr(in_, TCSADRAIN, &raw);
  writeOut("\x1b[?1049h");
  renderer_.invalidate();
}

void TerminalDevice::readSize() {
  winsize ws{};
  if (ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) size_ = {ws.ws_row, ws.ws_col};
  else size_ = {24, 80};
}

void TerminalDevice::handleResize() {
  if (!g.resized) return;
  g.resized = 0;
  char buf[64];
  while (read(g.wakeRead, buf, sizeof buf) > 0) {}
  readSize();
  renderer_.invalidate();
  if (presented_) writeOut(renderer_.render(last_, lastCursor_, size_));
  const bool small = TooSmallForTheScreen(size_);
  // What was typed while the notice was shown and not read yet was typed unseen: dropped.
  if (small || enlargeNotice_) {
    tcflush(in_, TCIFLUSH);
    decoder_.reset();
  }
  enlargeNotice_ = small;
}

// A terminal that reports the end of input is gone: end as a hang-up would.
void TerminalDevice::readInput() {
  char buf[256];
  const ssize_t n = read(in_, buf, sizeof buf);
  if (n > 0) {
    decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)));
    clockMark_ = std::chrono::steady_clock::now();
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    RestoreTerminal(TCSANOW);
    raise(SIGHUP);
    std::_Exit(128 + SIGHUP);  // only when SIGHUP is blocked
  }
}

void TerminalDevice::tellTime() {
  using namespace std::chrono;
  const auto now = steady_clock::now();
  const auto ms = duration_cast<milliseconds>(now - clockMark_).count();
  if (ms <= 0) return;
  decoder_.elapsed(static_cast<int>(std::min<long long>(ms, 1'000'000)));
  clockMark_ += milliseconds(ms);
}

void TerminalDevice::writeOut(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(out_, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += static_cast<std::size_t>(n);
    else if (n < 0 && errno == EINTR) continue;
    else return;  // the terminal is gone; its hang-up ends the program
  }
}

void TerminalDevice::present(const ScreenCells& cells, const CursorState& cursor) {
  handleResize();
  last_ = cells;
  lastCursor_ = cursor;
  presented_ = true;
  const std::string out = renderer_.render(cells, cursor, size_);
  if (!out.empty()) writeOut(out);
}

// While the terminal is too small for the screen, keys are read and dropped: the user cannot see
// what they would do. Ctrl+C still ends the program (it is a signal).
Key TerminalDevice::waitKey() {
  for (;;) {
    handleResize();
    if (enlargeNotice_) decoder_.reset();
    else if (auto key = decoder_.next()) return *key;
    pollfd fds[2] = {{in_, POLLIN, 0}, {g.wakeRead, POLLIN, 0}};
    const int n = poll(fds, 2, enlargeNotice_ ? -1 : decoder_.pauseLeftMs());
    if (n < 0 && errno != EINTR) throw std::runtime_error("poll auf dem Terminal fehlgeschlagen");
    if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) readInput();
    else tellTime();
  }
}

std::optional<Key> TerminalDevice::pollKey() {
  handleResize();
  if (!enlargeNotice_)
    if (auto key = decoder_.next()) return key;
  pollfd fd{in_, POLLIN, 0};
  if (poll(&fd, 1, 0) > 0) readInput();
  else tellTime();
  if (enlargeNotice_) {
    decoder_.reset();
    return std::nullopt;
  }
  return decoder_.next();
}

void TerminalDevice::beep() { writeOut("\a"); }

int TerminalDevice::runCommand(const std::string& commandLine) {
  RestoreTerminal(TCSADRAIN);
  int status = 0;
  try {
    status = RunCommandLine(interpreter, commandLine, in_);
  } catch (...) {
    enterRawMode();
    throw;
  }
  enterRawMode();
  g.resized = 1;  // the command may have seen a resize that we did not
  handleResize();
  return status;
}

void TerminalDevice::setExitMessage(const std::string& cp437Text) { gExitMessage = cp437Text; }

}  // namespace zebri
