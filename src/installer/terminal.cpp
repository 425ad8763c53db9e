#include "installer/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace zebri::installer {

namespace {

termios gSaved{};
bool gRaw = false;

void Write(std::string_view s) {
  while (!s.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, s.data(), s.size());
    if (n <= 0) return;
    s.remove_prefix(static_cast<std::size_t>(n));
  }
}

constexpr char kShowCursor[] = "\x1b[?25h";

// Async-signal-safe: only tcsetattr and write.
void Restore() {
  if (gRaw) tcsetattr(STDIN_FILENO, TCSAFLUSH, &gSaved);
  gRaw = false;
  // Nothing more can be done on the way out when the terminal takes no more.
  [[maybe_unused]] const ssize_t shown = ::write(STDOUT_FILENO, kShowCursor, sizeof kShowCursor - 1);
}

void OnSignal(int) {
  Restore();
  _exit(0);
}

// Keys one by one, unechoed, and reads that never wait; signals stay on.
termios RawOf(const termios& cooked) {
  termios raw = cooked;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  return raw;
}

void EnterRaw() {
  if (tcgetattr(STDIN_FILENO, &gSaved) != 0) return;
  const termios raw = RawOf(gSaved);
  if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) == 0) gRaw = true;
}

bool Readable(int timeoutMs) {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  return ::poll(&p, 1, timeoutMs) > 0;
}

// 1: a byte read; 0: none waiting; -1: end of input.
int ReadByte(unsigned char& c) {
  if (!Readable(0)) return 0;
  const ssize_t n = ::read(STDIN_FILENO, &c, 1);
  if (n == 1) return 1;
  return n == 0 ? -1 : 0;
}

// The rest of a key that arrived in several bytes (a typed umlaut) would otherwise be read by
// the command interpreter that runs next.
void DiscardPendingInput() {
  if (isatty(STDIN_FILENO)) tcflush(STDIN_FILENO, TCIFLUSH);
}

}  // namespace

Terminal::Terminal() {
  EnterRaw();
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnSignal;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &sa, nullptr);
}

Terminal::~Terminal() { Restore(); }

void Terminal::clear() { Write("\x1b[H\x1b[2J"); }

void Terminal::writeLine(std::string_view utf8) {
  Write(utf8);
  Write("\r\n");
}

void Terminal::homeCursorHidden() { Write("\x1b[1;1H\x1b[?25l"); }

std::optional<int> Terminal::pollKey() {
  unsigned char c = 0;
  const int got = ReadByte(c);
  if (got < 0) return kEscKey;
  if (got == 0) return std::nullopt;
  if (c != kEscKey) {
    DiscardPendingInput();
    return c;
  }
  if (!Readable(kLoneEscMs)) return kEscKey;
  // A function key's sequence, which arrives together with its Esc: read it whole.
  unsigned char next = 0;
  while (ReadByte(next) == 1 && Readable(kLoneEscMs)) {}
  DiscardPendingInput();
  return kSpecialKey;
}

void Terminal::awaitInput(int timeoutMs) { Readable(timeoutMs); }

void Terminal::suspend() {
  if (gRaw) tcsetattr(STDIN_FILENO, TCSADRAIN, &gSaved);
  Write(kShowCursor);
}

void Terminal::resume() {
  const termios raw = RawOf(gSaved);
  if (gRaw) tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
}

}  // namespace zebri::installer
