/*
 * Runs the terminal device against a pseudo-terminal and checks its modes, key decoding, painting,
 * resizing, command runs and restoring. Bytes typed on the master reach the device through the
 * slave, and what the device writes is read back from the master. Reading drains that output, so
 * tests first discard what earlier steps wrote and then look at the bytes of one step. The slave's
 * mode is saved before a device exists and is the measure for every restore. Endings by signal or
 * exit() happen in forked children, while the parent keeps the terminal open and inspects it
 * afterwards.
 */
#include "platform/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/readable.h"
#include "platform/run_error.h"
#include "support/temp_dir.h"

namespace zebri {
namespace {

// A pseudo-terminal: the device works on the slave side, the test types and reads on the master.
class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    // The slave can be opened only after grantpt() and unlockpt().
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slaveName_ = ptsname(master_);
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal, so a size change
    // sends this process no SIGWINCH; the tests raise it themselves.
    slave_ = open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    // Non-blocking, so that output() ends when nothing is left instead of waiting for more.
    fcntl(master_, F_SETFL, O_NONBLOCK);
    setSize(25, 80);
    ASSERT_EQ(tcgetattr(slave_, &cooked_), 0);
  }
  void TearDown() override {
    close(slave_);
    close(master_);
  }

  // Changes the size the kernel reports; a device already running learns of it through SIGWINCH.
  void setSize(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  void type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Everything the device has written so far.
  std::string output() {
    // Reading consumes the bytes: a second call returns only what was written since. Some tests
    // call this just to discard old output.
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(master_, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }
  // Waits until typed bytes have reached the device's side.
  void awaitInput() {
    // Gives up after 5000 ms. Needed before pollKey(), which does not wait and could otherwise run
    // before the bytes arrive.
    pollfd fd{slave_, POLLIN, 0};
    ASSERT_EQ(poll(&fd, 1, 5000), 1);
  }
  termios mode() {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  // Compares the members one by one, as a memcmp() of the whole struct would also take in padding.
  bool sameAsCooked(const termios& t) {
    return t.c_iflag == cooked_.c_iflag && t.c_oflag == cooked_.c_oflag && t.c_cflag == cooked_.c_cflag &&
           t.c_lflag == cooked_.c_lflag && std::memcmp(t.c_cc, cooked_.c_cc, sizeof t.c_cc) == 0;
  }

  int master_ = -1;
  int slave_ = -1;
  std::string slaveName_;
  termios cooked_{};
};

// Places "Hallo" in row 2, columns 3 to 7; the other cells keep their default.
ScreenCells Greeting() {
  ScreenCells cells;
  for (int i = 0; i < 5; ++i) cells[CellIndex(2, 3 + i)].ch = static_cast<std::uint8_t>("Hallo"[i]);
  return cells;
}

TEST(TerminalDeviceNoTtyTest, RefusesWhatIsNotATerminal) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  EXPECT_THROW(TerminalDevice(p[0], p[1]), std::runtime_error);
  close(p[0]);
  close(p[1]);
}

TEST_F(PtyTest, TakesRawModeAndGivesTheTerminalBack) {
  {
    TerminalDevice dev(slave_, slave_);
    const termios raw = mode();
    EXPECT_FALSE(raw.c_lflag & ICANON);
    EXPECT_FALSE(raw.c_lflag & ECHO);
    EXPECT_TRUE(raw.c_lflag & ISIG);  // Ctrl+C still ends the program
    EXPECT_FALSE(raw.c_iflag & IXON);
    // With ICRNL set, Enter would arrive as \n instead of \r.
    EXPECT_FALSE(raw.c_iflag & ICRNL);
    EXPECT_EQ(raw.c_cc[VSUSP], _POSIX_VDISABLE);
    EXPECT_EQ(raw.c_cc[VQUIT], _POSIX_VDISABLE);
    // This also drains the start-up output, so the read after the block sees what came later.
    EXPECT_NE(output().find("\x1b[?1049h"), std::string::npos);
    // A second device on the same terminal is refused while the first one lives.
    EXPECT_THROW(TerminalDevice(slave_, slave_), std::runtime_error);
  }
  EXPECT_TRUE(sameAsCooked(mode()));
  const std::string out = output();
  for (std::string_view part : {"\x1b[0m", "\x1b[?25h", "\x1b[?1049l"})
    EXPECT_NE(out.find(part), std::string::npos) << test::Readable(part);
}

TEST_F(PtyTest, DecodesTypedKeys) {
  TerminalDevice dev(slave_, slave_);
  EXPECT_EQ(dev.pollKey(), std::nullopt);
  // Four keys in one burst: ESC [ B is Down, the UTF-8 pair C3 A4 is ä and becomes CP437 byte 132,
  // 7F becomes 8, and 1A stays 26.
  type("\x1b[B\xc3\xa4\x7f\x1a");
  EXPECT_EQ(dev.waitKey(), Key::Special(scan::Down));
  EXPECT_EQ(dev.waitKey(), Key::Char(132));
  EXPECT_EQ(dev.waitKey(), Key::Char(8));
  EXPECT_EQ(dev.waitKey(), Key::Char(26));  // Ctrl+Z is a key, not a suspend
  // A lone ESC could be the start of a sequence, so it counts as a key only once nothing follows
  // it.
  type("\x1b");
  EXPECT_EQ(dev.waitKey(), Key::Char(27));  // after the pause
  type("\x1bOR");
  awaitInput();
  EXPECT_EQ(dev.pollKey(), Key::Special(scan::F3));
}

TEST_F(PtyTest, PresentWritesOnlyChanges) {
  TerminalDevice dev(slave_, slave_);
  output();
  dev.present(Greeting(), {});
  EXPECT_NE(output().find("Hallo"), std::string::npos);
  dev.present(Greeting(), {});
  EXPECT_EQ(output(), "");
}

TEST_F(PtyTest, ResizeRepaintsTheLastScreen) {
  TerminalDevice dev(slave_, slave_);
  dev.present(Greeting(), {});
  output();
  setSize(30, 100);
  raise(SIGWINCH);
  // Gives waitKey() something to return; the repaint must have been written by then.
  type("x");
  EXPECT_EQ(dev.waitKey(), Key::Char('x'));
  EXPECT_EQ(dev.size(), (TerminalSize{30, 100}));
  std::string out = output();
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos) << test::Readable(out);
  EXPECT_NE(out.find("Hallo"), std::string::npos);
  setSize(20, 70);
  raise(SIGWINCH);
  // The resize is handled by pollKey() too, even with no key to return.
  EXPECT_EQ(dev.pollKey(), std::nullopt);
  EXPECT_NE(output().find(kEnlargeNotice), std::string::npos);
}

// Keys typed while the notice is shown would act unseen: they are dropped, both those read while
// it is shown and those still unread when the window is enlarged again.
TEST_F(PtyTest, KeysTypedWhileTheTerminalIsTooSmallAreDropped) {
  setSize(20, 70);
  TerminalDevice dev(slave_, slave_);
  dev.present(Greeting(), {});
  EXPECT_NE(output().find(kEnlargeNotice), std::string::npos);
  type("\r\x1b[B");
  awaitInput();
  EXPECT_EQ(dev.pollKey(), std::nullopt);
  type("x");  // unread when the window grows
  awaitInput();
  setSize(25, 80);
  raise(SIGWINCH);
  EXPECT_EQ(dev.pollKey(), std::nullopt);
  // There was no second present(): the device kept the cells it was given while too small.
  EXPECT_NE(output().find("Hallo"), std::string::npos);
  type("y");
  EXPECT_EQ(dev.waitKey(), Key::Char('y'));
  EXPECT_EQ(dev.pollKey(), std::nullopt);
}

TEST_F(PtyTest, RunCommandHandsOverTheTerminal) {
  TerminalDevice dev(slave_, slave_);
  dev.present(Greeting(), {});
  output();
  // While the command runs the terminal is in its own (cooked) mode.
  EXPECT_EQ(dev.runCommand("stty -F " + slaveName_ + " -a | grep -q -- ' icanon'"), 0);
  EXPECT_EQ(dev.runCommand("exit 7"), 7);
  EXPECT_FALSE(mode().c_lflag & ICANON);
  const std::string out = output();
  // Two commands ran, so there are two leave and enter pairs: the first leave must come before the
  // last enter.
  const auto left = out.find("\x1b[?1049l"), back = out.rfind("\x1b[?1049h");
  ASSERT_NE(left, std::string::npos);
  ASSERT_NE(back, std::string::npos);
  EXPECT_LT(left, back);
  EXPECT_NE(out.find("Hallo", back), std::string::npos);  // repainted afterwards

  dev.interpreter = "/no/such/shell";
  EXPECT_THROW(dev.runCommand("true"), RunError);
  EXPECT_FALSE(mode().c_lflag & ICANON);  // back in raw mode after the failure
}

TEST_F(PtyTest, ExitMessageFollowsTheRestore) {
  ::testing::internal::CaptureStderr();
  {
    TerminalDevice dev(slave_, slave_);
    // The message is CP437: 94 is ö and E1 is ß. The literal is split because the following e
    // would be read as another hex digit of \xE1.
    dev.setExitMessage(
        "Es fehlen Dateien ! Gr\x94\xE1"
        "e");
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Es fehlen Dateien ! Größe\n");
}

// A child process takes the terminal and ends by a signal or exit(); the terminal must be
// cooked again afterwards.
TEST_F(PtyTest, RestoredOnEveryWayOut) {
  // The 0 at the end stands for leaving through exit() instead of a signal.
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGSEGV, SIGABRT, SIGUSR1, SIGALRM, SIGPIPE, SIGXCPU, SIGPWR,
                  SIGSYS, SIGTRAP, SIGRTMIN, SIGRTMAX, 0}) {
    SCOPED_TRACE(sig ? strsignal(sig) : "exit");
    // Empties the master before the fork, so that the output read below comes from this child.
    output();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Several of these signals dump core by default; a limit of 0 keeps the children from
      // leaving files.
      rlimit none{0, 0};
      setrlimit(RLIMIT_CORE, &none);
      // Never deleted, so the destructor cannot be what restores the terminal; the signal or exit
      // path has to do it.
      auto* dev = new TerminalDevice(slave_, slave_);
      dev->present(Greeting(), {});
      if (sig) raise(sig);
      std::exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The child must still die of the signal itself, so that its parent sees the true cause. Had
    // raise() returned, the child would have exited with 3 and failed here.
    if (sig) {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), sig);
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 3);
    }
    EXPECT_TRUE(sameAsCooked(mode()));
    const std::string out = output();
    // Searching from "Hallo" on ensures that the alternate screen was left after the painting. If
    // "Hallo" is missing, the search starts at npos and fails as well.
    EXPECT_NE(out.find("\x1b[?1049l", out.find("Hallo")), std::string::npos);
  }
}

// A signal that dumps a core still does so once the terminal is restored.
TEST_F(PtyTest, CoreDumpingSignalStillDumps) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "no core of a sanitized program";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "no core of a sanitized program";
#endif
#endif
  std::ifstream pattern("/proc/sys/kernel/core_pattern");
  std::string where;
  std::getline(pattern, where);
  // A pattern starting with | pipes the core to a program and one starting with / names a fixed
  // place; in both cases nothing would land in the temporary directory.
  if (where.empty() || where[0] == '|' || where[0] == '/') GTEST_SKIP() << "cores go to " << where;
  zebri::testing::TempDir dir;  // the core lands here
  output();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    rlimit some{64 << 20, 64 << 20};
    setrlimit(RLIMIT_CORE, &some);
    auto* dev = new TerminalDevice(slave_, slave_);
    dev->present(Greeting(), {});
    // raise() works although the device disables the quit key, which concerns typed input only.
    raise(SIGQUIT);
    std::exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGQUIT);
  EXPECT_TRUE(WCOREDUMP(status));
  EXPECT_TRUE(sameAsCooked(mode()));
}

}  // namespace
}  // namespace zebri
