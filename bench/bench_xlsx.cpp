// The batch calculator on .xlsx workbooks: 100 000 rows read from a workbook and their results
// written to one, on one core, with the peak memory of the process.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <streambuf>
#include <string>

#include "batch/xlsx_source.h"
#include "batch/xlsx_write.h"
#include "masterdata/engine_rates.h"
#include "support/temp_dir.h"

namespace {

using namespace zebri;
using namespace zebri::batch;

// Varied monthly, daily and weekly cases of every tax class, as a workbook.
bool WriteCases(int rows, int fd) {
  XlsxWriter writer;
  if (!writer.open()) return false;
  std::string cells;
  for (const char* name :
       {"id", "period", "periodCount", "taxClass", "childAllowances", "healthFund", "grossWage"})
    AppendXlsxText(cells, name);
  AppendXlsxRowEnd(cells);
  for (int i = 0; i < rows; ++i) {
    const int period = i % 7 == 0 ? 2 : (i % 11 == 0 ? 3 : 1);
    std::string id = "E";  // two steps: g++ 12 -O3 wrongly warns of an overlap in "E" + to_string
    id += std::to_string(i);
    AppendXlsxText(cells, id);
    AppendXlsxInteger(cells, period);
    AppendXlsxInteger(cells, period == 1 ? 0 : 1 + i % 5);
    AppendXlsxInteger(cells, i % 7);
    AppendXlsxAmount(cells, (i % 5) * 0.5);
    AppendXlsxInteger(cells, i % 6);
    AppendXlsxAmount(cells, 500 + (i * 37) % 8500 + (i % 100) / 100.0);
    AppendXlsxRowEnd(cells);
    if (cells.size() > (1 << 16)) {
      writer.write(cells);
      cells.clear();
    }
  }
  writer.write(cells);
  return writer.close(fd);
}

// Takes the output and keeps nothing of it.
class NullBuf : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  zebri::testing::TempDir dir;
  const int cases = ::open("cases.xlsx", O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (cases < 0 || !WriteCases(rows, cases)) {
    std::fprintf(stderr, "bench_xlsx: the cases could not be written\n");
    return 1;
  }
  const EngineRates rates = RatesOf(ParseMasterData(zebri::testing::kExampleStammDat));
  BatchOptions options;
  options.jobs = 1;
  options.inputName = "cases.xlsx";

  // Read only: the workbook's rows computed, the CSV results dropped.
  {
    NullBuf discard;
    std::ostream out(&discard);
    std::ostringstream err;
    const auto start = std::chrono::steady_clock::now();
    const int status = RunBatchOnSheet(cases, "", out, err, options, rates);
    std::printf("%-44s %8d rows  %6.3f s  (status %d)\n", ".xlsx in, CSV out (dropped), 1 job", rows,
                Seconds(start), status);
  }
  // In and out.
  const int results = ::open("results.xlsx", O_RDWR | O_CREAT | O_TRUNC, 0600);
  const auto start = std::chrono::steady_clock::now();
  XlsxWriter writer;
  writer.open();
  XlsxOutStream out(writer);
  std::ostringstream err;
  BatchOptions sheetOut = options;
  sheetOut.outputFormat = Format::Xlsx;
  const int status = RunBatchOnSheet(cases, "", out, err, sheetOut, rates);
  const bool closed = writer.close(results);
  const double seconds = Seconds(start);
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("%-44s %8d rows  %6.3f s  %5.1f MB written  peak %ld MB  (status %d%s)\n",
              ".xlsx in, .xlsx out, 1 job", rows, seconds,
              static_cast<double>(::lseek(results, 0, SEEK_END)) / 1e6, usage.ru_maxrss / 1024, status,
              closed ? "" : ", not written");
  ::close(results);
  ::close(cases);
  return 0;
}
