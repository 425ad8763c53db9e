// prn2pdf on the printout of the year table from 0 to 9 000 000 DM (72 MB, 13 889 pages): the
// pages per second and the largest resident size of the program, for each paper and choice.
// Arguments: [prn2pdf [rows]] (default: the built program, 166 667 rows).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pdf/tables.h"

namespace {

struct Run {
  int status = -1;
  // Wall time from before the fork until the child has been reaped, so it includes starting the
  // program.
  double seconds = 0;
  long maxRssKb = 0;
};

// Runs one program to its end. The pointers in argv refer to the strings of arguments, which must
// stay unchanged until execv, and the closing null pointer marks the end of the list.
Run Start(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto begin = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execv(argv[0], argv.data());
    // Reached only if execv fails. _exit skips the flushing of stdio, so output still buffered in
    // the parent's copy is not printed twice.
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  // wait4 gives the usage of this child alone. getrusage with RUSAGE_CHILDREN would keep the
  // largest value of all children so far, and a small run after a big one would show the big one's
  // size.
  wait4(pid, &status, 0, &usage);
  Run run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  // A child ended by a signal has no exit status and is reported as -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.maxRssKb = usage.ru_maxrss;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = argc > 1 ? argv[1] : ZEBRI_PRN2PDF;
  const long rows = argc > 2 ? std::atol(argv[2]) : 166667;
  // Twelve rows to a page, rounded up: 166667 rows give 166678 / 12 = 13889 pages.
  const long pages = (rows + 11) / 12;

  // mkdtemp writes the final name over the X's, so this must be a writable array and not a string
  // literal.
  char tmpl[] = "/tmp/bench-prn2pdf-XXXXXX";
  const std::filesystem::path dir = mkdtemp(tmpl);
  const std::string input = (dir / "LPT1.PRN").string();
  {
    // The enclosing block closes the file, so that it is fully written before its size is taken
    // and the program reads it.
    std::ofstream out(input, std::ios::binary);
    zebri::pdf::testing::ForEachWageTableLine(rows, 1,
                                              [&](const std::string& line) { out << line << "\r\n"; });
  }
  std::printf("year table, %ld rows: %.1f MB, %ld pages of the printout\n", rows,
              static_cast<double>(std::filesystem::file_size(input)) / 1e6, pages);
  std::printf("%-34s %8s %10s %12s %10s\n", "run", "seconds", "pages/s", "max RSS MB", "PDF MB");
  struct Case {
    const char* name;
    std::vector<std::string> options;
  };
  const std::vector<Case> cases = {
      {"A4 (default), last printout", {}},
      {"A4, --all", {"--all"}},
      {"letter, --split", {"--paper", "letter", "--split"}},
      {"fanfold", {"--paper", "fanfold"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {program, input, "-o", (dir / "out.pdf").string()};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const Run run = Start(arguments);
    double pdfBytes = 0;
    // Adds up every PDF in the directory, since a run may leave more than one.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().extension() == ".pdf") pdfBytes += static_cast<double>(entry.file_size());
    }
    if (run.status != 0) {
      std::printf("%-34s failed with status %d\n", c.name, run.status);
    } else {
      // The rate counts pages of the printout, the same number for each case, not pages of the
      // PDF.
      std::printf("%-34s %8.2f %10.0f %12.1f %10.1f\n", c.name, run.seconds,
                  static_cast<double>(pages) / run.seconds, static_cast<double>(run.maxRssKb) / 1024,
                  pdfBytes / 1e6);
    }
    // Clears the PDFs so the next case's size does not include them. The input stays, as its
    // extension is .PRN.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().extension() == ".pdf") std::filesystem::remove(entry.path());
    }
  }
  std::filesystem::remove_all(dir);
  return 0;
}
