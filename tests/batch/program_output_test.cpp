// The built lohn93 and where its results go: -o FILE written atomically, standard output that
// fails, results of a slow input as they come, and an end signal while it runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "batch_fixture.h"

namespace zebri::batch::test {
namespace {

using zebri::testing::kExampleStammDat;
using zebri::testing::TempDir;

std::string Program() {
  const char* binaryDir = std::getenv("ZEBRI_BINARY_DIR");
  return binaryDir ? std::string(binaryDir) + "/dist/lohn93" : "";
}

struct ShellRun {
  int status = -1;
  std::string out, err;
};

// The program in the directory with a shell command line after its name, whose redirections
// win.
ShellRun Shell(const TempDir& dir, const std::string& arguments) {
  const std::string command =
      "cd '" + dir.path().string() + "' && '" + Program() + "' >out.txt 2>err.txt " + arguments;
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, dir.read("out.txt"), dir.read("err.txt")};
}

bool NoTemporaryLeft(const TempDir& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    if (entry.path().filename().string().rfind(".lohn93-", 0) == 0) return false;
  return true;
}

constexpr const char* kCases = "id,taxClass,grossWage\nanna,1,3000\n";

TEST(BatchOutput, OutputFileTakesItsFormatAndReplacesTheOldOne) {
  if (Program().empty()) GTEST_SKIP() << "ZEBRI_BINARY_DIR is not set";
  TempDir dir;
  dir.write("Stamm.dat", kExampleStammDat);
  dir.write("cases.csv", kCases);
  const std::string csv = Shell(dir, "cases.csv").out;
  const std::string jsonl = Shell(dir, "--output-format jsonl cases.csv").out;
  ASSERT_EQ(csv.rfind("line,status,id,annualTaxWage,", 0), 0u) << csv;
  ASSERT_EQ(jsonl.rfind("{\"line\":2,\"status\":\"ok\",\"id\":\"anna\",", 0), 0u) << jsonl;

  struct Case {
    const char* arguments;
    const char* file;
    const std::string& bytes;
  };
  const Case cases[] = {
      {"-o r.csv cases.csv", "r.csv", csv},
      {"--output r.jsonl cases.csv", "r.jsonl", jsonl},
      {"-o r.ndjson cases.csv", "r.ndjson", jsonl},
      {"-o r.txt cases.csv", "r.txt", csv},  // no format of its own: the input's
      {"--output-format jsonl -o r.csv cases.csv", "r.csv", jsonl},
      {"--output-format csv --output jsonl cases.csv", "jsonl", csv},  // with the format given, a file
      {"-o ./csv cases.csv", "csv", csv},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ShellRun run = Shell(dir, c.arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dir.read(c.file), c.bytes);
  }
  // The old spelling: the format of standard output.
  EXPECT_EQ(Shell(dir, "--output jsonl cases.csv").out, jsonl);
  EXPECT_EQ(Shell(dir, "--output-format csv -o - cases.csv").out, csv);

  // A replaced file keeps its mode; a run that fails leaves it as it was, and no temporary file.
  ASSERT_EQ(::chmod((dir.path() / "r.csv").c_str(), 0640), 0);
  dir.write("empty.csv", "");
  const ShellRun failed = Shell(dir, "-o r.csv empty.csv");
  EXPECT_EQ(failed.status, 2);
  EXPECT_EQ(dir.read("r.csv"), jsonl);
  EXPECT_EQ(Shell(dir, "-o r.csv cases.csv").status, 0);
  EXPECT_EQ(dir.read("r.csv"), csv);
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() / "r.csv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_TRUE(NoTemporaryLeft(dir));
}

TEST(BatchOutput, FailuresSayWhy) {
  if (Program().empty()) GTEST_SKIP() << "ZEBRI_BINARY_DIR is not set";
  TempDir dir;
  dir.write("Stamm.dat", kExampleStammDat);
  dir.write("cases.csv", kCases);
  struct Case {
    const char* arguments;
    const char* err;
  };
  // clang-format off
  const Case cases[] = {
      {"cases.csv >/dev/full",           "lohn93: standard output: No space left on device\n"},
      {"-o /dev/full cases.csv",         "lohn93: /dev/full: No space left on device\n"},
      {"-o missing/r.csv cases.csv",     "lohn93: missing/r.csv: No such file or directory\n"},
      {"-o cases.csv cases.csv",         "lohn93: cases.csv: is an input file; nothing is written\n"},
      {"-o cases.csv - <cases.csv",      "lohn93: cases.csv: is an input file; nothing is written\n"},
      {"-o ./CASES.csv cases.csv",       nullptr},  // another file
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ShellRun run = Shell(dir, c.arguments);
    if (!c.err) {
      EXPECT_EQ(run.status, 0) << run.err;
      continue;
    }
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_EQ(dir.read("cases.csv"), kCases);
  EXPECT_EQ(Shell(dir, "--encoding ebcdic cases.csv").status, 2);

  // The file size limit's signal ends the program: the file under way is removed, none is made.
  std::string many = "taxClass,grossWage\n";
  for (int i = 0; i < 2000; ++i) many += "1,3000\n";
  dir.write("many.csv", many);
  const int raw = std::system(("exec 2>/dev/null; cd '" + dir.path().string() + "' && (ulimit -f 8; exec '" +
                               Program() + "' -o r.csv many.csv)")
                                  .c_str());
  EXPECT_NE(raw, 0);
  EXPECT_TRUE(NoTemporaryLeft(dir));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "r.csv"));
}

// Several inputs in order into one output, each named in a leading file column; one of other
// columns is left out.
TEST(BatchOutput, SeveralInputsGoIntoOneOutput) {
  if (Program().empty()) GTEST_SKIP() << "ZEBRI_BINARY_DIR is not set";
  TempDir dir;
  dir.write("Stamm.dat", kExampleStammDat);
  dir.write("a.csv", "id,taxClass,grossWage\nA,1,3000\nA2,7,3000\n");
  dir.write("b.csv", "\n\nid;taxClass;grossWage\nB;1;3000,00\n");  // its own delimiter and numbers
  dir.write("c.jsonl", "{\"id\": \"C\", \"taxClass\": 1, \"grossWage\": 3000}\n");
  dir.write("other.csv", "id,Name,taxClass,grossWage\nX,x,1,3000\n");

  const ShellRun run = Shell(dir, "a.csv b.csv - <c.jsonl");
  EXPECT_EQ(run.status, 1);
  const std::vector<CsvRow> rows = ReadCsvOutput(run.out);
  ASSERT_EQ(rows.size(), 4u) << run.out;
  const char* expected[][4] = {{"a.csv", "2", "A", "ok"},
                               {"a.csv", "3", "A2", "refused"},
                               {"b.csv", "4", "B", "ok"},
                               {"standard input", "1", "C", "ok"}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].at("file"), expected[i][0]);
    EXPECT_EQ(rows[i].at("line"), expected[i][1]);
    EXPECT_EQ(rows[i].at("id"), expected[i][2]);
    EXPECT_EQ(rows[i].at("status"), expected[i][3]);
    if (i != 1) { EXPECT_EQ(rows[i].at("netWage"), "1953.27"); }
  }
  EXPECT_EQ(Shell(dir, "a.csv").out.rfind("line,status,id,", 0), 0u);  // one input: no file column

  const ShellRun mixed = Shell(dir, "c.jsonl other.csv a.csv");
  EXPECT_EQ(mixed.status, 2);
  EXPECT_EQ(mixed.err,
            "lohn93: other.csv: its columns are not those of the first input; it is left out\n"
            "lohn93: a.csv: line 3: taxClass: 7 is not one of 0, 1, 2, 3, 4, 5, 6\n");
  EXPECT_EQ(std::count(mixed.out.begin(), mixed.out.end(), '\n'), 3);  // C, A, A2 in JSON Lines
  EXPECT_EQ(Shell(dir, "--output-format csv c.jsonl other.csv a.csv").out.find("other.csv"),
            std::string::npos);

  // Whatever cannot be opened stops the run before any output.
  const ShellRun missing = Shell(dir, "-o r.csv a.csv missing.csv");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "lohn93: missing.csv: cannot be opened\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "r.csv"));
  EXPECT_EQ(Shell(dir, "- a.csv - </dev/null").status, 2);
}

// A child with its standard input a pipe that the test writes, and its standard error a
// terminal when asked.
struct Child {
  pid_t pid = -1;
  int in = -1;        // its standard input
  int out = -1;       // its standard output (without a file), else -1
  int terminal = -1;  // its standard error on a pseudo-terminal, else -1

  // Reads from fd until `text` appears or 20 s pass without it; what came.
  static std::string ReadUntil(int fd, const std::string& text, std::string& got) {
    char buffer[4096];
    for (int waits = 0; got.find(text) == std::string::npos && waits < 200;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) {
        ++waits;
        continue;
      }
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
};

Child Start(const TempDir& dir, std::vector<std::string> arguments, bool onTerminal) {
  int in[2], out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) return {};
  Child c;
  const std::string program = Program();
  auto exec = [&] {
    if (::chdir(dir.path().c_str()) != 0) _exit(127);
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::close(in[1]);
    ::close(out[0]);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    _exit(127);
  };
  if (onTerminal) {
    c.pid = ::forkpty(&c.terminal, nullptr, nullptr, nullptr);
  } else {
    c.pid = ::fork();
  }
  if (c.pid == 0) exec();
  ::close(in[0]);
  ::close(out[1]);
  c.in = in[1];
  c.out = out[0];
  return c;
}

void Send(const Child& c, const std::string& text) {
  ASSERT_EQ(::write(c.in, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// While the input waits, the results of the rows read so far are out: each before the next row
// is sent, whatever the number of jobs, also through -o on a pipe.
TEST(BatchOutput, ResultsOfASlowInputComeAsItsRowsCome) {
  if (Program().empty()) GTEST_SKIP() << "ZEBRI_BINARY_DIR is not set";
  TempDir dir;
  dir.write("Stamm.dat", kExampleStammDat);
  const std::vector<std::vector<std::string>> runs = {
      {"--jobs", "1"}, {"--jobs", "4"}, {"-o", "/dev/stdout"}};
  for (const std::vector<std::string>& arguments : runs) {
    SCOPED_TRACE(arguments[0] + " " + arguments[1]);
    Child c = Start(dir, arguments, false);
    std::string got;
    Send(c, "id,taxClass,grossWage\n");
    Child::ReadUntil(c.out, "\n", got);
    EXPECT_EQ(got.rfind("line,status,id,annualTaxWage,", 0), 0u) << got;
    for (const std::string id : {"A", "B", "C"}) {
      Send(c, id + ",1,3000\n");
      Child::ReadUntil(c.out, ",ok," + id + ",36019.99,", got);
      EXPECT_NE(got.find(",ok," + id + ",36019.99,"), std::string::npos) << got;
    }
    // Two rows at once, then a wait: both are out.
    Send(c, "D,1,3000\nE,1,3000\n");
    Child::ReadUntil(c.out, ",ok,E,36019.99,", got);
    EXPECT_NE(got.find(",ok,D,36019.99,"), std::string::npos) << got;
    EXPECT_NE(got.find(",ok,E,36019.99,"), std::string::npos) << got;
    ::close(c.in);
    int status = 0;
    ::waitpid(c.pid, &status, 0);
    ::close(c.out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

// Ctrl+C, or any end signal: the progress line is wiped, the output file under way removed.
TEST(BatchOutput, EndSignalClearsTheProgressLine) {
  if (Program().empty()) GTEST_SKIP() << "ZEBRI_BINARY_DIR is not set";
  TempDir dir;
  dir.write("Stamm.dat", kExampleStammDat);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    Child c = Start(dir, {"-o", "r.csv"}, true);
    Send(c, "taxClass,grossWage\n1,3000\n");
    std::string shown;
    Child::ReadUntil(c.terminal, " rows/s", shown);
    ASSERT_NE(shown.find("\x1b[Klohn93: 1 rows, "), std::string::npos) << shown;
    EXPECT_FALSE(NoTemporaryLeft(dir));
    ::kill(c.pid, sig);
    int status = 0;
    ::waitpid(c.pid, &status, 0);
    char buffer[256];
    for (ssize_t n; (n = ::read(c.terminal, buffer, sizeof buffer)) > 0;)
      shown.append(buffer, static_cast<std::size_t>(n));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    const std::string after = shown.substr(shown.rfind(" rows/s"));
    EXPECT_NE(after.find("\r\x1b[K"), std::string::npos) << shown;
    EXPECT_TRUE(NoTemporaryLeft(dir));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "r.csv"));
    ::close(c.in);
    ::close(c.out);
    ::close(c.terminal);
  }
}

}  // namespace
}  // namespace zebri::batch::test
