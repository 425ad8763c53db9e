// The table print run of the real program in a pseudo-terminal, printing to LPT1.PRN, against
// the same run headless (scripted keys): in this process into a sink that keeps nothing, and in a
// process of its own into LPT1.PRN as the program prints, so that the terminal's own share shows
// apart from the printer file's and from a fresh process's first run. The
// keys go through the menu and the table screen; the terminal run is timed from "d" until
// LPT1.PRN holds every byte of the headless run (noticed when the run closes the file, without
// waking the bench at every write). Prints the medians of five rounds, their ratio and the range of the
// rounds' ratios.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "printer/printer.h"
#include "support/temp_dir.h"
#include "ui/headless_device.h"

namespace zebri {
namespace {

using Clock = std::chrono::steady_clock;

// A table as typed on the selection screen.
struct TableKeys {
  const char* name;
  const char* number;
  const char* from;
  const char* to;
};

// FNV-1a, to compare the file with the headless bytes without keeping them.
struct Fnv {
  std::uint64_t h = 1469598103934665603ULL;
  void add(std::string_view bytes) {
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ULL;
  }
};

// Counts the bytes, and hashes them when asked to (not in the timed run).
struct CountingSink : PrinterSink {
  explicit CountingSink(bool hashing) : hashing(hashing) {}
  void open() override {}
  void write(std::string_view bytes) override {
    size += bytes.size();
    if (hashing) hash.add(bytes);
  }
  void close() override {}
  bool hashing;
  std::size_t size = 0;
  Fnv hash;
};

struct Headless {
  double seconds;
  std::size_t bytes;
  std::uint64_t hash;
};

// Menu entry 4, the table number, "von DM", "bis DM", "d"; the seconds of the whole script.
double HeadlessRun(const TableKeys& t, PrinterSink& sink) {
  HeadlessDevice dev;
  for (int i = 0; i < 3; ++i) dev.press(scan::Down);
  dev.enter().type(t.number).enter().type(t.from).enter().type(t.to).enter().type("d");
  Program p(dev, sink);
  const auto start = Clock::now();
  try {
    RunProgram(p);
  } catch (const ScriptExhausted&) {}  // back at the menu after the run
  const std::chrono::duration<double> took = Clock::now() - start;
  return took.count();
}

// One headless run into LPT1.PRN in a process of its own (this program, started again), as the
// program in the terminal runs: its seconds, negative when it failed.
double FreshHeadlessRun(const TableKeys& t) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = "'" + self + "' --headless-run " + t.number + " " + t.from + " " + t.to;
  FILE* child = popen(command.c_str(), "r");
  if (!child) return -1;
  double seconds = -1;
  if (std::fscanf(child, "%lf", &seconds) != 1) seconds = -1;
  return pclose(child) == 0 ? seconds : -1;
}

// Timed without the hash, then once more for the bytes' hash.
Headless RunHeadless(const TableKeys& t) {
  CountingSink timed(false);
  const double seconds = HeadlessRun(t, timed);
  CountingSink hashed(true);
  HeadlessRun(t, hashed);
  return {seconds, hashed.size, hashed.hash.h};
}

// The calculator on the slave side of a pseudo-terminal of 80 x 25.
class Terminal {
 public:
  explicit Terminal(const std::string& program) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("TERM", "xterm", 1);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Terminal() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool started() const { return pid_ > 0; }
  int output() const { return master_; }
  void send(std::string_view keys) {
    if (::write(master_, keys.data(), keys.size()) < 0) std::perror("write");
  }
  // Reads what the program shows for up to `ms`; false when the program has gone.
  bool drain(int ms) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, ms) <= 0) return true;
    return read();
  }
  // Reads what the program has shown; false when it has gone.
  bool read() {
    char buf[65536];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    shown_.append(buf, static_cast<std::size_t>(n));
    return true;
  }
  // Waits until the output shows the text (UTF-8); false after `seconds`.
  bool waitFor(std::string_view text, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (shown_.find(text) == std::string::npos) {
      if (Clock::now() > end || !drain(10)) return false;
    }
    shown_.clear();
    return true;
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string shown_;
};

std::uintmax_t FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uintmax_t>(st.st_size) : 0;
}

std::uint64_t FileHash(const std::string& path) {
  Fnv h;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::vector<char> buf(1 << 16);
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) h.add(std::string_view(buf.data(), n));
  std::fclose(f);
  return h.h;
}

// Tells when a file of the current folder opened for writing is closed.
class FileClosings {
 public:
  FileClosings() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) inotify_add_watch(fd_, ".", IN_CLOSE_WRITE);
  }
  ~FileClosings() {
    if (fd_ >= 0) close(fd_);
  }
  FileClosings(const FileClosings&) = delete;
  FileClosings& operator=(const FileClosings&) = delete;

  int fd() const { return fd_; }
  void consume() {
    alignas(inotify_event) char buf[4096];
    while (::read(fd_, buf, sizeof buf) > 0) {}
  }

 private:
  int fd_;
};

// Seconds from "d" until LPT1.PRN holds `bytes` bytes; negative when the run did not finish.
double RunInTerminal(const std::string& program, const TableKeys& t, std::size_t bytes) {
  FileClosings closings;
  if (closings.fd() < 0) return -1;
  Terminal term(program);
  if (!term.started() || !term.waitFor("hlen Sie", 30)) return -1;
  term.send("\x1b[B\x1b[B\x1b[B\r");
  if (!term.waitFor("D R U C K E N", 30)) return -1;
  term.send(std::string(t.number) + "\r" + t.from + "\r" + t.to + "\r");
  if (!term.waitFor("<D> Drucken", 30)) return -1;
  closings.consume();
  const auto start = Clock::now();
  term.send("d");
  while (FileSize("LPT1.PRN") < bytes) {
    // Woken when the file is closed or by what the program shows (which must be read, or the
    // program would wait for the terminal).
    pollfd fds[2] = {{closings.fd(), POLLIN, 0}, {term.output(), POLLIN, 0}};
    if (poll(fds, 2, 1000) < 0 || Clock::now() - start > std::chrono::minutes(10)) return -1;
    if (fds[0].revents & POLLIN) closings.consume();
    if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) && !term.read()) return -1;
  }
  const std::chrono::duration<double> took = Clock::now() - start;
  return took.count();  // the program ends by SIGTERM, as from any screen
}

std::string ProgramPath(int argc, char** argv) {
  if (argc > 2) return argv[2];
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / ".." / "dist" / "ZEBRI93").string();
}

}  // namespace
}  // namespace zebri

int main(int argc, char** argv) {
  using namespace zebri;
  if (argc == 5 && std::string_view(argv[1]) == "--headless-run") {  // the child of FreshHeadlessRun
    FilePrinterSink file;
    std::printf("%.9f\n", HeadlessRun({"", argv[2], argv[3], argv[4]}, file));
    return 0;
  }
  // With "full", the whole year table (0 to 9 000 000 DM) besides the month table; a second
  // argument names the program (default: the build's dist/ZEBRI93).
  const bool full = argc > 1 && std::string_view(argv[1]) == "full";
  const std::string program = std::filesystem::absolute(ProgramPath(argc, argv)).string();
  std::vector<TableKeys> tables = {{"month table 0 to 100 000 DM", "1", "0", "100000"}};
  if (full) tables.push_back({"year table 0 to 9 000 000 DM", "4", "0", "9000000"});
  else tables.push_back({"year table 0 to 900 000 DM", "4", "0", "900000"});
  // Rounds of a headless and a terminal run one after the other, so that both meet the same
  // load of the machine: the medians, and the ratio of each round.
  constexpr int kRounds = 5;
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  int status = 0;
  for (const TableKeys& t : tables) {
    std::vector<double> headless, headlessFile, terminal, ratios, fileRatios;
    bool finished = true;
    bool same = true;
    std::size_t bytes = 0;
    for (int round = 0; round < kRounds && finished; ++round) {
      testing::TempDir dir;
      dir.write("Stamm.dat", testing::kExampleStammDat);
      const Headless h = round == 0 ? RunHeadless(t) : Headless{};
      if (round == 0) bytes = h.bytes;
      CountingSink timed(false);
      headless.push_back(round == 0 ? h.seconds : HeadlessRun(t, timed));
      headlessFile.push_back(FreshHeadlessRun(t));
      std::filesystem::remove("LPT1.PRN");
      terminal.push_back(RunInTerminal(program, t, bytes));
      finished = terminal.back() >= 0 && headlessFile.back() >= 0;
      ratios.push_back(terminal.back() / headless.back());
      fileRatios.push_back(terminal.back() / headlessFile.back());
      if (round == 0 && finished) same = FileSize("LPT1.PRN") == h.bytes && FileHash("LPT1.PRN") == h.hash;
    }
    if (!finished) {
      std::printf("%-32s terminal: the run did not finish\n", t.name);
      status = 1;
      continue;
    }
    std::printf(
        "%-32s headless %7.3f s   terminal %7.3f s   ratio %5.2f (rounds %5.2f to %5.2f)   %zu bytes%s\n",
        t.name, median(headless), median(terminal), median(terminal) / median(headless),
        *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
        bytes, same ? "" : "   LPT1.PRN DIFFERS");
    std::printf(
        "%-32s headless into LPT1.PRN, own process %7.3f s   terminal / that %5.2f (rounds %5.2f to %5.2f)\n",
        "", median(headlessFile), median(terminal) / median(headlessFile),
        *std::min_element(fileRatios.begin(), fileRatios.end()),
        *std::max_element(fileRatios.begin(), fileRatios.end()));
    if (!same) status = 1;
  }
  return status;
}
