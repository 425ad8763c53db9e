// Nanoseconds a result row of the batch calculator takes to write, without reading or computing:
// the rows of bench_batch's gross-to-net cases computed once, then written again and again as
// CSV (shown amounts, exact, decimal comma with ';' and quoted with ','), German CSV, and JSON
// Lines, in chunks as the workers write them. Prints the median and the best of several rounds.
// bench_batch_output [rounds [layout]] (layout: the number of one line, from 1, for callgrind)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/output.h"
#include "batch/row_worker.h"
#include "masterdata/engine_rates.h"
#include "support/temp_dir.h"

namespace {

using namespace zebri;
using namespace zebri::batch;

// The cases of bench_batch, gross to net.
std::vector<WageCase> Cases(int rows) {
  std::vector<WageCase> cases(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    WageCase& c = cases[static_cast<std::size_t>(i)];
    c.period = i % 7 == 0 ? 2 : (i % 11 == 0 ? 3 : 1);
    c.periodCount = c.period == 1 ? 1 : 1 + i % 5;
    c.taxClass = i % 7;
    c.childAllowances = (i % 5) * 0.5;
    c.healthFund = i % 6;
    c.grossWage = 500 + (i * 37) % 8500 + (i % 100) / 100.0;
    c.taxableWage = c.insurableWage = c.grossWage;
  }
  return cases;
}

struct Layout {
  const char* what;
  ResultLayout layout;
};

ResultLayout Make(Format format, HeaderLanguage language, char delimiter, bool comma, bool exact) {
  ResultLayout l;
  l.format = format;
  ColumnChoice choice;
  choice.idColumn = true;
  l.columns = OutputColumns(choice);
  l.language = language;
  l.delimiter = delimiter;
  l.decimalComma = comma;
  l.exact = exact;
  PlanRows(l);
  return l;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const std::size_t only = argc > 2 ? static_cast<std::size_t>(std::atoi(argv[2])) : 0;
  constexpr int kRows = 100000;
  constexpr std::size_t kChunk = 2048;
  const EngineRates rates = RatesOf(ParseMasterData(zebri::testing::kExampleStammDat));
  const std::vector<WageCase> cases = Cases(kRows);
  std::vector<RowResult> results(cases.size());
  ComputeRows(cases, results, rates);
  std::vector<RowId> ids(cases.size());
  for (std::size_t i = 0; i < ids.size(); ++i)
    ids[i] = {true, false, std::string("E").append(std::to_string(i))};
  std::vector<bool> showable(results.size());  // as the workers find it before they write
  for (std::size_t i = 0; i < results.size(); ++i) showable[i] = AmountsShowable(results[i]);
  const std::vector<std::string> copied;
  const std::vector<std::pair<std::string, std::string>> kept;

  const std::vector<Layout> layouts = {
      {"CSV, shown amounts", Make(Format::Csv, HeaderLanguage::English, ',', false, false)},
      {"CSV, exact amounts", Make(Format::Csv, HeaderLanguage::English, ',', false, true)},
      {"CSV, decimal comma, ';'", Make(Format::Csv, HeaderLanguage::English, ';', true, false)},
      {"CSV, decimal comma, ',' (quoted)", Make(Format::Csv, HeaderLanguage::English, ',', true, false)},
      {"JSON Lines, shown amounts", Make(Format::Jsonl, HeaderLanguage::English, ',', false, false)},
      {"JSON Lines, German keys", Make(Format::Jsonl, HeaderLanguage::German, ',', false, false)},
      {"JSON Lines, exact amounts", Make(Format::Jsonl, HeaderLanguage::English, ',', false, true)},
  };
  // How the amounts are made up: zeros, and the nearest doubles of a pfennig amount.
  std::size_t amounts = 0, zeros = 0, pfennigs = 0;
  for (const RowResult& r : results) {
    for (const OutputColumn& c : layouts.front().layout.columns) {
      if (c.kind != CellKind::Amount || c.source == ColumnSource::FoundGross) continue;
      const double v = c.member ? r.result.*c.member : r.payout;
      ++amounts;
      zeros += v == 0;
      pfennigs += std::nearbyint(v * 100) / 100 == v;
    }
  }
  std::printf("%.1f amounts a row, %.1f %% zero, %.1f %% the nearest double of a pfennig amount\n",
              static_cast<double>(amounts) / kRows,
              100.0 * static_cast<double>(zeros) / static_cast<double>(amounts),
              100.0 * static_cast<double>(pfennigs) / static_cast<double>(amounts));
  std::string out;
  for (std::size_t k = 0; k < layouts.size(); ++k) {
    if (only != 0 && only != k + 1) continue;
    const Layout& l = layouts[k];
    std::vector<double> nanoseconds;
    std::size_t bytes = 0;
    for (int round = 0; round < rounds; ++round) {
      bytes = 0;
      const auto start = std::chrono::steady_clock::now();
      for (std::size_t i = 0; i < results.size(); ++i) {
        if (i % kChunk == 0) {
          bytes += out.size();
          out.clear();
        }
        RowOutput row;
        row.line = static_cast<long>(i + 2);
        row.id = &ids[i];
        row.copied = &copied;
        row.kept = &kept;
        row.result = &results[i];
        row.showable = showable[i];
        AppendRow(out, l.layout, row);
      }
      bytes += out.size();
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      nanoseconds.push_back(seconds * 1e9 / kRows);
    }
    std::sort(nanoseconds.begin(), nanoseconds.end());
    std::printf("%-36s %7.1f ns a row median  %7.1f best  %6.1f bytes a row\n", l.what,
                nanoseconds[nanoseconds.size() / 2], nanoseconds.front(), static_cast<double>(bytes) / kRows);
  }
  return 0;
}
