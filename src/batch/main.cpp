// lohn93: the payroll engine of 1993 over a file of wage cases, without screens.
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include "batch/batch.h"
#include "masterdata/engine_rates.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "zebri_version.h"

namespace {

using namespace zebri;
using namespace zebri::batch;

constexpr const char* kDescription =
    "lohn93 - computes German payroll of the tax year 1993 for many wage cases at once, with the\n"
    "same engine as the interactive calculator ZEBRI93, to the pfennig.";

constexpr const char* kFooter = R"(
Input (a file, or standard input for "-" or no file):
  CSV with a header row (comma separated, RFC 4180 quoting, UTF-8), or JSON Lines (one object
  per line). The format comes from --format, else from the extension (.csv, .jsonl, .ndjson),
  else from the first character ('{' means JSON Lines).
  Columns / keys, with the values the input form accepts; missing or empty ones take the
  program's start values:
    period               1 month, 2 day, 3 week, 4 year, 0 (no table)   start 1
    periodCount          days or weeks, whole 0 to 99 (0 becomes 1)      start 0
    tableKind            1 general, 2 special table                       start 1
    healthFund           0 none, 1 to 5 the fund of the master data       start 1
    pensionInsured, unemploymentInsured, churchTaxLiable   0 or 1         start 1
    taxClass             0 (no wage tax) to 6                             start 0
    childAllowances      0 to 12 in steps of 0.5                          start 0
    periodAllowance, grossWage, payoutAdjustment                          start 0
    taxableWage          empty: the gross wage
    insurableWage        empty: the taxable wage
    grossFromNet         0 gross to net, 1 net to gross (grossWage is the wanted net wage)
    id                   any text, copied to the output
  Amounts are plain decimals with "." and at most 7 places before the point, a minus sign
  counting as one (-999999.99 to 9999999.99).

Output (standard output, the input's format unless --output says otherwise):
  id, every computed amount (annualTaxWage ... netWage), payout, and for net-to-gross rows
  foundGross, trials and reachable (1/0 in CSV, true/false in JSON; empty or absent otherwise).
  Amounts have two places when that text reads back to the exact value, else the shortest text
  that does.

Master data: --stamm FILE (default Stamm.dat in the current directory, any case of the name),
or --master-json FILE with {"funds": [{"name": ..., "rate": ...}, ...], "churchTaxRate": ...,
"chamberLevyRate": ..., "chamberLevyMinGross": ..., "chamberLevyMax": ...}.

Refused rows are reported on standard error as "line N: field: reason" and skipped; an unknown
column of a CSV header refuses the whole input, an unknown key of a JSON line that line.
Exit status: 0 all rows computed, 1 some rows refused, 2 the input or the master data could not
be read (missing file, unreadable Stamm.dat, faulty CSV header) or the output not written.
)";

std::optional<MasterData> ReadMaster(const std::string& stamm, const std::string& masterJson) {
  try {
    if (!masterJson.empty()) return MasterDataFromJson(ReadWholeFile(masterJson));
    return LoadStammFile(stamm);
  } catch (const NotInOrder& e) {
    std::cerr << fmt::format("lohn93: {}: {}\n", masterJson.empty() ? stamm : masterJson, e.detail);
  } catch (const RunError& e) {
    std::cerr << fmt::format("lohn93: {}: {}\n", masterJson.empty() ? stamm : masterJson,
                             DescribeRunError(e.code));
  } catch (const std::exception& e) { std::cerr << fmt::format("lohn93: {}: {}\n", masterJson, e.what()); }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  CLI::App app(kDescription, "lohn93");
  app.footer(kFooter);
  std::string inputName = "-";
  std::string format, output, stamm = "Stamm.dat", masterJson;
  app.add_option("input", inputName, "input file, \"-\" for standard input")->capture_default_str();
  app.add_option("--format", format, "input format")->check(CLI::IsMember({"csv", "jsonl"}));
  app.add_option("--output", output, "output format")->check(CLI::IsMember({"csv", "jsonl"}));
  auto* stammOption =
      app.add_option("--stamm", stamm, "master data file in Stamm.dat form")->capture_default_str();
  app.add_option("--master-json", masterJson, "master data as a JSON object")->excludes(stammOption);
  app.set_version_flag("--version", "lohn93 " ZEBRI_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);
    return status == 0 ? 0 : kExitUnreadable;
  }

  const std::optional<MasterData> master = ReadMaster(stamm, masterJson);
  if (!master) return kExitUnreadable;

  std::optional<Format> inputFormat = FormatOfWord(format);
  if (!inputFormat && inputName != "-") inputFormat = FormatOfName(inputName);
  const std::optional<Format> outputFormat = FormatOfWord(output);

  std::ifstream file;
  if (inputName != "-") {
    file.open(inputName, std::ios::binary);
    if (!file) {
      std::cerr << fmt::format("lohn93: {}: cannot be opened\n", inputName);
      return kExitUnreadable;
    }
  }
  std::istream& in = inputName == "-" ? std::cin : file;
  return RunBatch(in, std::cout, std::cerr, inputFormat, outputFormat, RatesOf(*master));
}
