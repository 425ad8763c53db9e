// The built lohn93: files, standard input, master data sources and exit statuses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "batch_fixture.h"
#include "zebri_version.h"

namespace zebri::batch::test {
namespace {

using zebri::testing::kExampleStammDat;
using zebri::testing::TempDir;

// What one finished run leaves behind. The status stays -1 when the program was not started or the
// shell did not end by itself, so it never equals one of the exit statuses 0, 1 and 2 that the
// tests expect.
struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the program in the temporary directory with a shell command line after its name.
ProgramRun Lohn93(const TempDir& dir, const std::string& arguments) {
  // Without the directory of the built program an empty result comes back; the tests check the
  // variable themselves first and skip.
  const char* binaryDir = std::getenv("ZEBRI_BINARY_DIR");
  if (!binaryDir) return {};
  // The arguments go into the shell line unquoted, so a test can pass redirections such as "-
  // <cases.csv" and must quote special characters itself. The cd comes first because the file
  // names, out.txt and err.txt are relative to the temporary directory.
  const std::string command = "cd '" + dir.path().string() + "' && '" + binaryDir + "/dist/lohn93' " +
                              arguments + " >out.txt 2>err.txt";
  const int raw = std::system(command.c_str());
  ProgramRun r;
  // std::system gives a wait status, not an exit status: an exit with 2 has to be unpacked before
  // it can be compared with 2.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = dir.read("out.txt");
  r.err = dir.read("err.txt");
  return r;
}

constexpr const char* kCases = "id,taxClass,grossWage\nanna,1,3000\nbert,7,3000\n";

TEST(BatchProgram, FileAndStandardInput) {
  if (!std::getenv("ZEBRI_BINARY_DIR")) GTEST_SKIP() << "ZEBRI_BINARY_DIR is not set";
  TempDir dir;
  dir.write("STAMM.DAT", kExampleStammDat);  // found in any case of the name
  dir.write("cases.csv", kCases);

  // With --skip-refused only computed rows are written: two records go in, one row comes out, and
  // the refused one shows only in the message and the status.
  const ProgramRun file = Lohn93(dir, "--skip-refused cases.csv");
  EXPECT_EQ(file.status, 1);
  EXPECT_EQ(file.err, "lohn93: cases.csv: line 3: taxClass: 7 is not one of 0, 1, 2, 3, 4, 5, 6\n");
  const std::vector<CsvRow> rows = ReadCsvOutput(file.out);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("id"), "anna");
  EXPECT_EQ(rows[0].at("wageTax"), "441.50");
  // Compared in whole cents, as 1953.27 times 100 need not be exactly 195327 in binary floating
  // point.
  EXPECT_EQ(std::llround(std::stod(rows[0].at("netWage")) * 100), 195327);

  // The same through standard input, as JSON Lines out; and a JSON Lines file by its extension.
  const ProgramRun piped = Lohn93(dir, "--skip-refused --output jsonl - <cases.csv");
  EXPECT_EQ(piped.status, 1);
  // The line starts with the id because --skip-refused also drops the line and status keys.
  EXPECT_EQ(piped.out.rfind("{\"id\":\"anna\",\"annualTaxWage\":36019.99,", 0), 0u) << piped.out;
  dir.write("cases.ndjson", "{\"taxClass\": 1, \"grossWage\": 3000}\n");
  const ProgramRun jsonl = Lohn93(dir, "--skip-refused cases.ndjson");
  EXPECT_EQ(jsonl.status, 0) << jsonl.err;
  EXPECT_NE(jsonl.out.find("\"wageTax\":441.50,"), std::string::npos);
  // Standard input has no file extension to tell the format, so --format names it; the output must
  // equal that of the named file byte for byte.
  const ProgramRun forced = Lohn93(dir, "--skip-refused --format jsonl <cases.ndjson");
  EXPECT_EQ(forced.out, jsonl.out);

  // Master data as JSON give the same amounts.
  dir.write("master.json",
            R"({"funds": [{"name": "AOK", "rate": 13.4}, {"name": "BEK", "rate": 12}],
                "churchTaxRate": 9, "chamberLevyRate": 0.15, "chamberLevyMinGross": 0,
                "chamberLevyMax": 30})");
  EXPECT_EQ(Lohn93(dir, "--skip-refused --master-json master.json cases.csv").out, file.out);
}

TEST(BatchProgram, ExitStatuses) {
  if (!std::getenv("ZEBRI_BINARY_DIR")) GTEST_SKIP() << "ZEBRI_BINARY_DIR is not set";
  TempDir dir;
  dir.write("cases.csv", kCases);
  dir.write("good.csv", "taxClass,grossWage\n1,3000\n");

  // The order of the steps matters here: Stamm.dat is written only further down, so this run finds
  // no master data.
  const ProgramRun noStamm = Lohn93(dir, "good.csv");
  EXPECT_EQ(noStamm.status, 2);
  EXPECT_EQ(noStamm.err.rfind("lohn93: Stamm.dat: file not found in ", 0), 0u) << noStamm.err;

  // Two items where 17 are needed. The message names the file given with --stamm.
  dir.write("short.dat", "\"AOK\",13.4\r\n");
  const ProgramRun shortStamm = Lohn93(dir, "--stamm short.dat good.csv");
  EXPECT_EQ(shortStamm.status, 2);
  EXPECT_EQ(shortStamm.err, "lohn93: short.dat: fewer than the 17 items of the master data\n");

  dir.write("Stamm.dat", kExampleStammDat);
  // From here on the default master data exist, so the status depends on the input alone: 0 when
  // every row is computed, 1 when a row is refused.
  EXPECT_EQ(Lohn93(dir, "good.csv").status, 0);
  EXPECT_EQ(Lohn93(dir, "cases.csv").status, 1);
  const ProgramRun noInput = Lohn93(dir, "missing.csv");
  EXPECT_EQ(noInput.status, 2);
  EXPECT_EQ(noInput.err, "lohn93: missing.csv: cannot be opened\n");
  dir.write("bad.csv", "grossWage,colour\n3000,red\n");
  EXPECT_EQ(Lohn93(dir, "--strict bad.csv").status, 2);
  // The rate in quotes is a JSON text and is not converted to a number. The chamber levy keys are
  // absent too, but the wrong type is what gets reported.
  dir.write("bad.json", R"({"funds": [], "churchTaxRate": "9"})");
  const ProgramRun badJson = Lohn93(dir, "--master-json bad.json good.csv");
  EXPECT_EQ(badJson.status, 2);
  EXPECT_EQ(badJson.err, "lohn93: bad.json: churchTaxRate is not a number\n");
  EXPECT_EQ(Lohn93(dir, "--format xml good.csv").status, 2);

  const ProgramRun version = Lohn93(dir, "--version");
  EXPECT_EQ(version.status, 0);
  // ZEBRI_VERSION has to be a string literal, as it is joined with its neighbours at compile time.
  EXPECT_EQ(version.out, "lohn93 " ZEBRI_VERSION "\n");
  const ProgramRun help = Lohn93(dir, "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Exit status"), std::string::npos);
  EXPECT_NE(help.out.find("usage error"), std::string::npos);
  for (const char* label : {"Steuerklasse", "BRUTTOLOHN", "Kinderfreibeträge", "Abzug/Zuzahlung"})
    EXPECT_NE(help.out.find(label), std::string::npos) << label;
  const ProgramRun wrong = Lohn93(dir, "--header fr good.csv");
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.err.rfind("lohn93: ", 0), 0u) << wrong.err;
}

// Input and master data that would crash or exhaust the program, and what it says instead.
TEST(BatchProgram, HostileFilesAreRefused) {
  if (!std::getenv("ZEBRI_BINARY_DIR")) GTEST_SKIP() << "ZEBRI_BINARY_DIR is not set";
  TempDir dir;
  dir.write("Stamm.dat", kExampleStammDat);
  dir.write("cases.csv", kCases);
  // Each broken master file is the example with one value replaced. The searched text must occur
  // in the example, else find gives npos and replace throws.
  std::string huge(kExampleStammDat);
  // 1e308 still fits a double, so it is the range check from -10 to 100 that refuses it.
  huge.replace(huge.find("13.4"), 4, "1e308");
  dir.write("huge.dat", huge);
  std::string over(kExampleStammDat);
  // -1e400 is beyond the range of a double and arrives at the range check as -Inf.
  over.replace(over.find("13.4"), 4, "-1e400");
  dir.write("over.dat", over);
  std::string longName(kExampleStammDat);
  // Ten characters, one more than the nine a fund name may have.
  longName.replace(longName.find("BEK"), 3, "Ersatzkass");
  dir.write("long.dat", longName);
  dir.write("long.json", R"({"funds": [{"name": "Ersatzkasse", "rate": 12}], "churchTaxRate": 9,
                           "chamberLevyRate": 0.15, "chamberLevyMinGross": 0, "chamberLevyMax": 30})");
  // Unlike the overflowing rate in over.dat, 1e999 does not get as far as a range check: the JSON
  // parser already refuses the number.
  dir.write("huge.json", R"({"funds": [], "churchTaxRate": 9, "chamberLevyRate": 1e999,
                           "chamberLevyMinGross": 0, "chamberLevyMax": 30})");
  dir.write("wide.json", R"({"funds": [{"name": "AOK", "rate": 1000}], "churchTaxRate": 9,
                           "chamberLevyRate": 0.15, "chamberLevyMinGross": 0, "chamberLevyMax": 30})");
  // A null err means that only the status is compared, for option errors whose wording is left
  // open; an empty err demands that nothing is printed.
  struct Case {
    const char* arguments;
    int status;
    const char* err;
  };
  // clang-format off
  const Case cases[] = {
      {"/dev/zero", 2, "lohn93: /dev/zero: line 1: the header row is longer than 1048576 bytes\n"},
      {"--stamm /dev/zero cases.csv", 2, "lohn93: /dev/zero: not a regular file\n"},
      {"--master-json /dev/zero cases.csv", 2, "lohn93: /dev/zero: not a regular file\n"},
      {"--stamm huge.dat cases.csv", 2, "lohn93: huge.dat: fund 1 rate 1E+308 is not between -10 and 100\n"},
      {"--master-json wide.json cases.csv", 2, "lohn93: wide.json: fund 1 rate 1000 is not between -10 and 100\n"},
      {"--stamm over.dat cases.csv", 2, "lohn93: over.dat: fund 1 rate -Inf is not between -10 and 100\n"},
      {"--stamm long.dat cases.csv", 2, "lohn93: long.dat: fund 2 name has 10 characters, more than its 9\n"},
      {"--master-json long.json cases.csv", 2, "lohn93: long.json: fund 1 name has 11 characters, more than its 9\n"},
      {"--master-json huge.json cases.csv", 2, "lohn93: huge.json: not valid JSON: Problem while parsing a number\n"},
      {"--format jsonl - </dev/null", 0, ""},
      {"'bad\x1b[0m.csv'", 2, "lohn93: bad\\x1b[0m.csv: cannot be opened\n"},
      {". ", 2, "lohn93: .: cannot be opened\n"},
      {"--jobs 0 cases.csv", 2, nullptr},
      {"--delimiter : cases.csv", 2, nullptr},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ProgramRun run = Lohn93(dir, c.arguments);
    EXPECT_EQ(run.status, c.status);
    if (c.err) { EXPECT_EQ(run.err, c.err); }
  }
  // A JSON line without its end is refused and reading goes on, in bounded memory.
  Lohn93(dir, "--format jsonl - </dev/zero 2>zeros.txt & pid=$!; sleep 1; kill $pid; wait $pid");
  // The messages have a file of their own because the redirections that Lohn93 appends belong to
  // the last command of the line, the wait, and not to the program.
  EXPECT_EQ(dir.read("zeros.txt"),
            "lohn93: standard input: line 1: longer than 1048576 bytes (is a line end missing?)\n");
}

// The progress line and the summary go to a terminal only; results go to standard output.
TEST(BatchProgram, ProgressOnlyOnATerminal) {
  const char* binaryDir = std::getenv("ZEBRI_BINARY_DIR");
  if (!binaryDir) GTEST_SKIP() << "ZEBRI_BINARY_DIR is not set";
  TempDir dir;
  dir.write("Stamm.dat", kExampleStammDat);
  std::string csv = "taxClass,grossWage\n";
  for (int i = 0; i < 5000; ++i) csv += std::to_string(i % 7) + "," + std::to_string(1000 + i) + "\n";
  csv += "9,1000\n";
  dir.write("cases.csv", csv);
  const std::string program = std::string(binaryDir) + "/dist/lohn93";

  // What the terminal shows while the program writes its results to a file.
  auto onTerminal = [&](std::vector<const char*> arguments) {
    int master = -1;
    // The child gets the pseudo-terminal as its standard input, output and error; what it shows
    // there is read from master.
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
      // The child must leave through _exit, or it would go on running the tests as a second
      // process.
      if (chdir(dir.path().c_str()) != 0) _exit(127);
      const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // Only standard output is moved to the file; standard error stays on the terminal, which is
      // what turns the progress line on.
      dup2(out, STDOUT_FILENO);
      // execv wants the program name as the first argument and a null pointer after the last.
      arguments.insert(arguments.begin(), program.c_str());
      arguments.push_back(nullptr);
      execv(program.c_str(), const_cast<char* const*>(arguments.data()));
      _exit(127);
    }
    std::string shown;
    char buffer[4096];
    // Reads before waiting, since a child blocked on a full terminal buffer would never end. Once
    // the child has closed the terminal, Linux reports an error rather than end of file, and both
    // end the loop.
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
      shown.append(buffer, static_cast<std::size_t>(n));
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    // Each use of this helper reads the cases with one refused row, hence status 1.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    return shown;
  };
  const std::string shown = onTerminal({"--jobs", "2", "cases.csv"});
  // Carriage return and the erase sequence clear the line before progress is drawn over it.
  EXPECT_NE(shown.find("\r\x1b[Klohn93: "), std::string::npos) << shown;
  EXPECT_NE(shown.find(" rows/s, "), std::string::npos);
  EXPECT_NE(shown.find(" %"), std::string::npos);  // the size of a file is known
  // The terminal turns each line end into \r\n. The summary must be the last thing shown, so it is
  // compared with the tail of the text.
  const std::string summary = "lohn93: 5000 rows computed, 1 row refused\r\n";
  ASSERT_GE(shown.size(), summary.size());
  EXPECT_EQ(shown.substr(shown.size() - summary.size()), summary);
  EXPECT_NE(shown.find("lohn93: cases.csv: line 5002: taxClass: 9 is not one of"), std::string::npos);
  const std::string out = dir.read("out.txt");
  // The header, 5000 computed rows and the refused one make 5002 lines.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 5002);  // the refused row keeps its place

  // --quiet takes away progress and summary but not the message about a refused row, so the whole
  // terminal text is that one line.
  const std::string quiet = onTerminal({"--quiet", "cases.csv"});
  EXPECT_EQ(quiet, "lohn93: cases.csv: line 5002: taxClass: 9 is not one of 0, 1, 2, 3, 4, 5, 6\r\n");
  // Not a terminal: only the messages.
  EXPECT_EQ(Lohn93(dir, "cases.csv").err,
            "lohn93: cases.csv: line 5002: taxClass: 9 is not one of 0, 1, 2, 3, 4, 5, 6\n");
}

}  // namespace
}  // namespace zebri::batch::test
