// Rows per second of the batch calculator, CSV and JSON Lines, on one core and on every core.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "batch/batch.h"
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
  int overflow(int c) override {
    ++bytes;
    return c;
  }
  std::streamsize xsputn(const char*, std::streamsize n) override {
    bytes += static_cast<std::size_t>(n);
    return n;
  }
};

// Varied monthly, daily and weekly cases of every tax class.
std::string Cases(int rows, bool jsonl, const char* grossFromNet) {
  std::string s =
      jsonl ? "" : "id,period,periodCount,taxClass,childAllowances,healthFund,grossWage,grossFromNet\n";
  char line[256];
  for (int i = 0; i < rows; ++i) {
    const int period = i % 7 == 0 ? 2 : (i % 11 == 0 ? 3 : 1);
    const int count = period == 1 ? 0 : 1 + i % 5;
    const double wage = 500 + (i * 37) % 8500 + (i % 100) / 100.0;
    if (jsonl)
      std::snprintf(line, sizeof line,
                    "{\"id\":\"E%d\",\"period\":%d,\"periodCount\":%d,\"taxClass\":%d,"
                    "\"childAllowances\":%.1f,\"healthFund\":%d,\"grossWage\":%.2f,"
                    "\"grossFromNet\":%s}\n",
                    i, period, count, i % 7, (i % 5) * 0.5, i % 6, wage, grossFromNet);
    else
      std::snprintf(line, sizeof line, "E%d,%d,%d,%d,%.1f,%d,%.2f,%s\n", i, period, count, i % 7,
                    (i % 5) * 0.5, i % 6, wage, grossFromNet);
    s += line;
  }
  return s;
}

void Measure(const char* what, int rows, bool jsonl, const char* grossFromNet, int jobs) {
  const std::string input = Cases(rows, jsonl, grossFromNet);
  const EngineRates rates = RatesOf(ParseMasterData(zebri::testing::kExampleStammDat));
  std::istringstream in(input);
  CountingBuf buf;
  std::ostream out(&buf);
  std::ostringstream err;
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
    const int scale = jobs == 1 ? 1 : 4;
    Measure("CSV to CSV, gross to net", 1000000 * scale, false, "0", jobs);
    Measure("JSON Lines to JSON Lines, gross to net", 300000 * scale, true, "0", jobs);
    Measure("CSV to CSV, net to gross", 100000 * scale, false, "1", jobs);
  }
  return 0;
}
