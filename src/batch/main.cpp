// lohn93: the payroll engine of 1993 over a file of wage cases, without screens.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include "batch/batch.h"
#include "masterdata/engine_rates.h"
#include "platform/command.h"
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
  CSV with a header row (RFC 4180 quoting, UTF-8, lines ending in LF or CR LF), or JSON Lines
  (one object per line). The format comes from --format, else from the extension (.csv,
  .jsonl, .ndjson), else from the first character ('{' means JSON Lines). CSV fields are
  separated by --delimiter, else by ';' or a tab when the header holds one, else by ','.
  Columns / keys (names in any case, blanks and the labels' trailing dots or not, German labels
  of the wage case form with umlauts or ae/oe/ue/ss), with the values the input form accepts;
  taxClass and grossWage are required (a row without them, or with them empty, is refused);
  missing or empty other ones take the program's start values:
    taxClass        Steuerklasse        0 (no wage tax) to 6                  required
    grossWage       BRUTTOLOHN          the gross wage                        required
                    NETTOLOHN           the wanted net wage: the row searches the gross wage
                                        unless grossFromNet says otherwise
    period          Steuertabelle       1 month, 2 day, 3 week, 4 year, 0     start 1
    periodCount     Tage, Wochen        days or weeks, whole 0 to 99 (0: 1)   start 0
    tableKind       Tabellenart         1 general, 2 special table            start 1
    healthFund      Krankenkasse        0 none, 1 to 5 the fund of the master data    start 1
    pensionInsured  Rentenversich.pfl.  yes/no                                start 1
    unemploymentInsured  Arb.l.versich.pfl.  yes/no                           start 1
    churchTaxLiable Kirchensteuerpfl.   yes/no                                start 1
    childAllowances Kinderfreibeträge   0 to 12 in steps of 0.5               start 0
    periodAllowance Freibetrag          amount                                start 0
    taxableWage     Steuerpflichtig     amount up to 20000000; empty: the gross wage
    insurableWage   Sozialvers.pfl.     amount up to 20000000; empty: the taxable wage
    payoutAdjustment  Abzug/Zuzahlung   amount up to 20000000                 start 0
    grossFromNet                        yes/no: net to gross                  start 0
    id                                  any text without control characters, copied to the output
  Any other CSV column is copied to the output unchanged, in its place (--strict refuses the
  input instead); an empty name at the end of the header is ignored. Any other JSON key is
  kept with its value in JSON Lines output, after the id (not in CSV output, nor where it
  names an output column; an object or array, or --strict, refuses its line). Yes/no values: 1/0, true/false, ja/nein, j/n, wahr/falsch in any
  case, JSON true/false. Amounts are decimals with at most 7 places before the decimal mark, a
  minus sign counting as one (-999999.99 to 9999999.99), blanks around them allowed, the
  places before the mark optionally grouped by threes (3.000,00 or 3,000.00). The decimal mark
  is a comma where ';' separates the CSV fields and with --decimal-comma (also in JSON texts;
  JSON numbers always have "."), else a point (--decimal-point keeps it for ';'). Texts keep
  their blanks. A record whose fields are all empty (;;;;) is skipped as a blank line is. A
  row longer than 1 MiB is refused.

Output (standard output, the input's format unless --output says otherwise):
  One row per input record, in input order: line (where the record starts), status (ok,
  refused, unreachable), the id and the copied columns in their input order, every computed
  amount (annualTaxWage ... netWage), payout, for net-to-gross rows foundGross, trials and
  reachable (1/0 in CSV, true/false in JSON; empty or absent otherwise), and message (why a
  row was refused or its net wage cannot be reached: the reasons standard error gives, joined
  by "; "). Refused and unreachable rows have empty amounts (null in JSON). --skip-refused
  leaves out the line, status and message columns and the rows of refused and unreachable
  records. The header names the columns in English, or in German (the labels of the result
  screen: Zeile, Status, Lohnsteuer, ..., NETTOLOHN, AUSZAHLUNG) when the input's header names
  its fields in German; --header de|en chooses.
  Amounts are written as the calculator's screen shows them: two places, rounded as the screen
  rounds (1953.27); --exact writes them in the shortest form that reads back to the exact
  computed value instead (1953.26999999955). CSV output is separated as the input (with
  --decimal-comma and no --delimiter: ';'); its amounts have a decimal comma where ';'
  separates the fields and with --decimal-comma (not with --decimal-point), so a spreadsheet
  set to German reads them as numbers.

Master data: --stamm FILE (default Stamm.dat in the current directory, any case of the name),
or --master-json FILE with {"funds": [{"name": ..., "rate": ...}, ...], "churchTaxRate": ...,
"flatChurchTaxRate": ..., "chamberLevyRate": ..., "chamberLevyMinGross": ...,
"chamberLevyMax": ..., "printerType": ..., "monitorType": ...}. A value that no entry screen
could store (too many places, not finite) refuses the master data; messages number the funds
1 to 5 as the entry screen does.

Rows are computed on --jobs threads (default: every available core); the output is the same
for any number. When standard error is a terminal, a progress line shows the rows done, the
rows per second and the share of the input read, and a summary line follows at the end;
--quiet leaves both out.

Messages go to standard error and start with "lohn93:" and the input's name; a refused row
is reported as "lohn93: FILE: line N: field: reason", with the value as given.
Exit status: 0 every row computed; 1 some rows refused or their net wage unreachable (the
other rows are computed); 2 the input or the master data could not be read (missing file,
unreadable Stamm.dat, faulty CSV header), the output not written, or a wrong option or
argument on the command line (a usage error).
)";

constexpr std::size_t kMaxMasterJson = std::size_t{1} << 20;

// Where a missing Stamm.dat was looked for, and how to name one: with the sample shipped beside
// the program or in the installed distribution folder, where there is one.
std::string MissingStammHint(const std::string& stamm) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(stamm, ec).parent_path();
  std::string hint = fmt::format("lohn93: {}: file not found in {} (any case of the name)\n", Escaped(stamm),
                                 Escaped(folder.string()));
  hint += "lohn93: name the master data with --stamm FILE or --master-json FILE";
  for (const std::string& dir : {ExecutableDirectory(), InstalledShareDirectory()}) {
    const std::filesystem::path sample = std::filesystem::path(dir) / "Stamm.dat";
    if (!dir.empty() && std::filesystem::is_regular_file(sample, ec)) {
      hint += fmt::format("; a sample lies in {}", Escaped(sample.lexically_normal().string()));
      break;
    }
  }
  return hint + "\n";
}

std::optional<MasterData> ReadMaster(const std::string& stamm, const std::string& masterJson) {
  const std::string shownName = Escaped(masterJson.empty() ? stamm : masterJson);
  try {
    if (!masterJson.empty()) return MasterDataFromJson(ReadRegularFile(masterJson, kMaxMasterJson));
    return LoadStammFile(stamm);
  } catch (const NotInOrder& e) {
    std::cerr << fmt::format("lohn93: {}: {}\n", shownName, e.detail);
  } catch (const RunError& e) {
    if (e.code == errc::FileNotFound && masterJson.empty()) {
      std::cerr << MissingStammHint(stamm);
      return std::nullopt;
    }
    std::cerr << fmt::format("lohn93: {}: {}\n", shownName, DescribeRunError(e.code));
  } catch (const std::exception& e) { std::cerr << fmt::format("lohn93: {}: {}\n", shownName, e.what()); }
  return std::nullopt;
}

// ",", ";", a tab, or the words "tab" and "\t" for one.
std::optional<char> DelimiterOf(const std::string& text) {
  if (text == "," || text == ";" || text == "\t") return text[0];
  if (text == "tab" || text == "\\t") return '\t';
  return std::nullopt;
}

// Writes the text to standard output; a failure (a full disk, a closed pipe) is reported.
bool Print(const std::string& text) {
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::cerr << fmt::format("lohn93: standard output: {}\n", std::strerror(n < 0 ? errno : EIO));
      return false;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  CLI::App app(kDescription, "lohn93");
  app.footer(kFooter);
  // An option error on one line that starts with the program's name, the user's bytes escaped.
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return "lohn93: " + Escaped(e.what()) + " (lohn93 --help tells more)\n";
  });
  std::string inputName = "-";
  std::string format, output, stamm = "Stamm.dat", masterJson, delimiter;
  BatchOptions options;
  options.jobs = AvailableCores();
  bool quiet = false;
  app.add_option("input", inputName, "input file, \"-\" for standard input")->capture_default_str();
  app.add_option("--format", format, "input format")->check(CLI::IsMember({"csv", "jsonl"}));
  app.add_option("--output", output, "output format")->check(CLI::IsMember({"csv", "jsonl"}));
  app.add_option("--delimiter", delimiter, "CSV field separator: \",\", \";\" or tab")
      ->check([](const std::string& s) { return DelimiterOf(s) ? std::string() : "not ',', ';' or tab"; });
  bool decimalComma = false, decimalPoint = false;
  auto* commaOption = app.add_flag("--decimal-comma", decimalComma,
                                   "decimal commas in and out (the default where ';' separates the fields)");
  app.add_flag("--decimal-point", decimalPoint, "decimal points, also where ';' separates the fields")
      ->excludes(commaOption);
  app.add_flag("--skip-refused", options.skipRefused,
               "only rows of computed cases, without line, status and message");
  app.add_flag("--strict", options.strict, "refuse a CSV column that is no field instead of copying it");
  std::string header;
  app.add_option("--header", header, "language of the output's column names (default: the input's)")
      ->check(CLI::IsMember({"de", "en"}));
  app.add_flag("--exact", options.exact, "amounts as computed, not rounded as the screen shows them");
  app.add_option("--jobs", options.jobs, "threads that compute rows (default: every available core)")
      ->check(CLI::Range(1, 256))
      ->capture_default_str();
  app.add_flag("--quiet", quiet, "no progress or summary line");
  auto* stammOption =
      app.add_option("--stamm", stamm, "master data file in Stamm.dat form")->capture_default_str();
  app.add_option("--master-json", masterJson, "master data as a JSON object")->excludes(stammOption);
  app.set_version_flag("--version", "lohn93 " ZEBRI_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version: their text goes to standard output, and must get there.
    std::ostringstream text;
    const int status = app.exit(e, text, std::cerr);
    if (status != 0) return kExitUnreadable;
    return Print(text.str()) ? 0 : kExitUnreadable;
  }

  const std::optional<MasterData> master = ReadMaster(stamm, masterJson);
  if (!master) return kExitUnreadable;

  options.inputFormat = FormatOfWord(format);
  if (!options.inputFormat && inputName != "-") options.inputFormat = FormatOfName(inputName);
  options.outputFormat = FormatOfWord(output);
  if (decimalComma || decimalPoint) options.decimalComma = decimalComma;
  if (!header.empty()) options.header = header == "de" ? HeaderLanguage::German : HeaderLanguage::English;
  if (inputName != "-") options.inputName = inputName;
  if (!delimiter.empty()) options.delimiter = *DelimiterOf(delimiter);

  int fd = STDIN_FILENO;
  if (inputName != "-") {
    fd = ::open(inputName.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))) {
      std::cerr << fmt::format("lohn93: {}: cannot be opened\n", Escaped(inputName));
      return kExitUnreadable;
    }
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) options.inputSize = st.st_size;
  options.progress = !quiet && ::isatty(STDERR_FILENO);
  options.outIsTerminal = ::isatty(STDOUT_FILENO);
  FdSource source(fd);
  return RunBatch(source, std::cout, std::cerr, options, RatesOf(*master));
}
