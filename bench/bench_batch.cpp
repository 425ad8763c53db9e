// Rows per second of the batch calculator, CSV and JSON Lines, on one core and on every core.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "batch_cases.h"
#include "masterdata/engine_rates.h"
#include "platform/cores.h"
#include "support/temp_dir.h"

namespace {

using namespace zebri;
using namespace zebri::batch;

// Takes the output and keeps only its size.
class CountingBuf : public std::streambuf {
 public:
  std::size_t bytes = 0;

 protected:
  // No put area is set, so a character put on its own arrives here. Returning c, which is not EOF
  // for a real character, tells the stream that it was taken.
  int overflow(int c) override {
    ++bytes;
    return c;
  }
  // Blocks are counted without being copied. Returning less than n would make the stream set
  // badbit, and later writes would not be counted.
  std::streamsize xsputn(const char*, std::streamsize n) override {
    bytes += static_cast<std::size_t>(n);
    return n;
  }
};

void Measure(const char* what, int rows, bool jsonl, const char* grossFromNet, int jobs) {
  const std::string input = bench::BatchCases(rows, jsonl, grossFromNet);
  const EngineRates rates = RatesOf(ParseMasterData(zebri::testing::kExampleStammDat));
  std::istringstream in(input);
  CountingBuf buf;
  std::ostream out(&buf);
  std::ostringstream err;
  // The input text and the rates are ready before the clock starts, so the time covers RunBatch
  // and not the making of the rows.
  const auto start = std::chrono::steady_clock::now();
  BatchOptions options;
  options.inputFormat = jsonl ? Format::Jsonl : Format::Csv;
  options.jobs = jobs;
  const int status = RunBatch(in, out, err, options, rates);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-40s %3d jobs %8d rows  %6.3f s  %10.0f rows/s  %6.1f MB out  (status %d)\n", what, jobs,
              rows, seconds, rows / seconds, buf.bytes / 1e6, status);
}

}  // namespace

// Arguments: the numbers of jobs to measure (default: 1 and every available core).
int main(int argc, char** argv) {
  std::vector<int> jobsList;
  for (int i = 1; i < argc; ++i) jobsList.push_back(std::atoi(argv[i]));
  if (jobsList.empty()) jobsList = {1, AvailableCores()};
  for (const int jobs : jobsList) {
    // Runs with more than one job get four times the rows, 4000000 instead of 1000000 in the first
    // case. The rate is divided by the rows, so it stays comparable.
    const int scale = jobs == 1 ? 1 : 4;
    Measure("CSV to CSV, gross to net", 1000000 * scale, false, "0", jobs);
    Measure("JSON Lines to JSON Lines, gross to net", 300000 * scale, true, "0", jobs);
    // Here grossWage is the wanted net and each row needs a search, hence the smaller row count.
    Measure("CSV to CSV, net to gross", 100000 * scale, false, "1", jobs);
  }
  return 0;
}
