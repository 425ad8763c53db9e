// lohn93: the payroll engine of 1993 over a file of wage cases, without screens.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include "batch/batch.h"
#include "batch/fd_output.h"
#include "batch/progress.h"
#include "batch/xlsx_source.h"
#include "batch/xlsx_write.h"
#include "masterdata/engine_rates.h"
#include "platform/command.h"
#include "platform/cores.h"
#include "platform/end_signals.h"
#include "platform/files.h"
#include "platform/output_file.h"
#include "platform/run_error.h"
#include "zebri_version.h"

namespace {

using namespace zebri;
using namespace zebri::batch;

constexpr const char* kDescription =
    "lohn93 - computes German payroll of the tax year 1993 for many wage cases at once, with the\n"
    "same engine as the interactive calculator ZEBRI93, to the pfennig.";

// A raw string: quotes and backslashes stand as printed, and the first closing parenthesis
// directly followed by a quote would end it. The defaults, option names and exit statuses told
// here are set by the code in main and have to be changed along with it.
constexpr const char* kFooter = R"(
Input (files, read in order; standard input for "-" or no file):
  CSV with a header row (RFC 4180 quoting, lines ending in LF or CR LF), or JSON Lines (one
  object per line). The format comes from --format, else from the extension (.csv, .jsonl,
  .ndjson, .json), else from the first character ('{' means JSON Lines). CSV fields are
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

.xlsx workbooks (--format xlsx, the extension, or a file that begins as a zip archive): the
  first visible sheet, or --sheet NAME; its first row with a value is the header, every further
  row a record on the line of its row number, empty rows skipped. A number cell gives its value
  as typed (3000, 1234.5), a date cell its date (1993-05-01), a text cell its text, a formula
  cell the value it shows. Written for an output file ending in .xlsx or --output-format xlsx
  (never to a terminal): amounts as number cells shown with two places, texts as text, a bold
  header row that stays in view. A workbook that is broken or too large (a sheet of more than
  4 GiB, 16384 columns or 1048576 rows, shared strings of more than 256 MiB) is refused with
  exit status 2.

Output (standard output, or the file of -o; its format below):
  One row per input record, in input order: [file (several inputs),] line (where the record starts), status (ok,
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

Encodings: input is UTF-8 unless --encoding names cp1252 (Windows), latin1, cp437 (DOS) or
utf-16; a byte order mark (UTF-8, or UTF-16 in either byte order) says it by itself, whatever
--encoding says. A text that is no UTF-8 refuses its row (a column name: the input), with a
hint to --encoding cp1252. Output is UTF-8; CSV output starts with a byte order mark when the
(first) input did.

Output file: -o FILE writes a temporary file beside FILE and renames it over FILE once every
input is read and every result written (a replaced FILE keeps its mode and group; after an
error, exit status 2, or a signal FILE stays as it was). The format is --output-format, else
FILE's extension (.csv, .jsonl, .ndjson, .json, .xlsx), else the input's. "--output csv" and
"--output jsonl" without --output-format keep their old meaning, the format of standard
output (a file of that name is -o ./csv). Results are written as they are computed: when the
input pauses (a pipe, tail -f), every result of the records read so far is out at once; -o
on a FIFO or a device writes to it as standard output is written.

Several inputs go in order into one output, with a leading file column; they must give the
same columns (one that does not is left out, and the exit status is 2), and the output takes
the delimiter, decimal mark and header language of the first.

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

// One MiB, the limit ReadMaster hands to ReadRegularFile for the --master-json file.
constexpr std::size_t kMaxMasterJson = std::size_t{1} << 20;

// Where a missing Stamm.dat was looked for, and how to name one: with the sample shipped beside
// the program or in the installed distribution folder, where there is one.
std::string MissingStammHint(const std::string& stamm) {
  // Taking an error code keeps the file system calls below from throwing on a path that cannot be
  // resolved or looked at; the hint is then just less complete.
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(stamm, ec).parent_path();
  std::string hint = fmt::format("lohn93: {}: file not found in {} (any case of the name)\n", Escaped(stamm),
                                 Escaped(folder.string()));
  hint += "lohn93: name the master data with --stamm FILE or --master-json FILE";
  // The program's own folder comes first, and the first sample found ends the search, so at most
  // one is named.
  for (const std::string& dir : {ExecutableDirectory(), InstalledShareDirectory()}) {
    const std::filesystem::path sample = std::filesystem::path(dir) / "Stamm.dat";
    // An empty folder name would leave the bare "Stamm.dat", a path in the current directory, so
    // it is ruled out before the file is looked for.
    if (!dir.empty() && std::filesystem::is_regular_file(sample, ec)) {
      hint += fmt::format("; a sample lies in {}", Escaped(sample.lexically_normal().string()));
      break;
    }
  }
  return hint + "\n";
}

// Reports its own failures on standard error and returns nothing, so the caller has only to exit.
// A JSON name takes precedence, because stamm holds its default name even when --stamm was not
// given.
std::optional<MasterData> ReadMaster(const std::string& stamm, const std::string& masterJson) {
  const std::string shownName = Escaped(masterJson.empty() ? stamm : masterJson);
  try {
    if (!masterJson.empty()) return MasterDataFromJson(ReadRegularFile(masterJson, kMaxMasterJson));
    return LoadStammFile(stamm);
  } catch (const NotInOrder& e) {
    std::cerr << fmt::format("lohn93: {}: {}\n", shownName, e.detail);
  } catch (const RunError& e) {
    // The long hint fits only a missing Stamm.dat; a missing JSON file gets the plain message
    // below, as the user named it explicitly.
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
  // Serves both as the option's check and as its conversion, so the two cannot disagree about
  // which texts are accepted.
  if (text == "," || text == ";" || text == "\t") return text[0];
  // The second word is two characters, a backslash and a t, which is what a shell passes on for
  // '\t' in quotes.
  if (text == "tab" || text == "\\t") return '\t';
  return std::nullopt;
}

// Whether the file begins as a zip archive (an .xlsx workbook) does; a pipe is not looked at.
bool IsWorkbook(int fd) {
  struct stat st {};
  char magic[4];
  // pread takes the four bytes at offset 0 without moving the file position, so the reader that
  // follows still starts where it would have. A file shorter than four bytes is no workbook.
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::pread(fd, magic, 4, 0) == 4 &&
         std::memcmp(magic, "PK\x03\x04", 4) == 0;
}

// Writes the text to standard output; a failure (a full disk, a closed pipe) is reported.
bool Print(const std::string& text) {
  std::string_view rest = text;
  while (!rest.empty()) {
    // write may take only part of the text, so the loop goes on with the rest; an interrupted call
    // is simply repeated.
    const ssize_t n = ::write(STDOUT_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, so it is reported as an input/output error instead of
      // with a stale reason.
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
    // The message can repeat an argument as it was typed, hence the escaping.
    return "lohn93: " + Escaped(e.what()) + " (lohn93 --help tells more)\n";
  });
  // The default stands for standard input, so a run without file arguments goes through the same
  // loops as one with them.
  std::vector<std::string> inputNames{"-"};
  std::string format, output, outputFormat, encoding, stamm = "Stamm.dat", masterJson, delimiter;
  // Several options are bound straight to its members, so parsing fills them in; the rest are
  // worked out from the local texts after parsing.
  BatchOptions options;
  // Set before --jobs is declared, since capture_default_str takes the value of that moment for
  // the help text.
  options.jobs = AvailableCores();
  bool quiet = false;
  app.add_option("input", inputNames, "input files, \"-\" for standard input")->capture_default_str();
  app.add_option("--format", format, "input format")->check(CLI::IsMember({"csv", "jsonl", "xlsx"}));
  std::string sheet;
  app.add_option("--sheet", sheet, "the sheet of an .xlsx input (default: the first)");
  app.add_option("-o,--output", output, "output file (\"-\": standard output)");
  app.add_option("--output-format", outputFormat, "output format")
      ->check(CLI::IsMember({"csv", "jsonl", "xlsx"}));
  app.add_option("--encoding", encoding, "input encoding (default: UTF-8, or what a byte order mark says)")
      ->check(CLI::IsMember({"utf-8", "cp1252", "latin1", "cp437", "utf-16"}, CLI::ignore_case));
  // The check returns an empty string for an accepted text and the reason for a refused one, as
  // CLI11 expects of a validator.
  app.add_option("--delimiter", delimiter, "CSV field separator: \",\", \";\" or tab")
      ->check([](const std::string& s) { return DelimiterOf(s) ? std::string() : "not ',', ';' or tab"; });
  bool decimalComma = false, decimalPoint = false;
  // Kept so that --decimal-point can exclude it: giving both is a usage error, and the code after
  // parsing relies on at most one being set.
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
  // The exclusion looks at whether --stamm was given, not at its default value, so --master-json
  // alone is accepted.
  auto* stammOption =
      app.add_option("--stamm", stamm, "master data file in Stamm.dat form")->capture_default_str();
  app.add_option("--master-json", masterJson, "master data as a JSON object")->excludes(stammOption);
  app.set_version_flag("--version", "lohn93 " ZEBRI_VERSION);
  try {
    // Throws for --help and --version too, not just for faulty arguments; the handler tells them
    // apart by the exit status.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version: their text goes to standard output, and must get there.
    std::ostringstream text;
    // Help and version text is collected in a string first, because Print can report a failed
    // write, which the library's own output would not.
    const int status = app.exit(e, text, std::cerr);
    // CLI11 has its own number for each kind of error; they are all mapped to the one status the
    // help text promises for usage errors.
    if (status != 0) return kExitUnreadable;
    return Print(text.str()) ? 0 : kExitUnreadable;
  }

  // Done before an input or the output is opened, so faulty master data ends the run with the
  // output untouched.
  const std::optional<MasterData> master = ReadMaster(stamm, masterJson);
  if (!master) return kExitUnreadable;

  // The old spelling: --output csv or jsonl, without --output-format, names the format of
  // standard output.
  options.outputFormat = FormatOfWord(outputFormat);
  // "-o csv" alone selects CSV on standard output and drops the name. "-o ./csv" is a file, and so
  // is "-o csv --output-format jsonl", since the format is then already set.
  if (!options.outputFormat && (output == "csv" || output == "jsonl")) {
    options.outputFormat = FormatOfWord(output);
    output.clear();
  }
  // From here on an empty name means standard output, which the tests below rely on.
  if (output == "-") output.clear();
  // The extension is asked only when no option named a format: "-o a.jsonl --output-format csv"
  // writes CSV into a.jsonl.
  if (!output.empty() && !options.outputFormat) options.outputFormat = FormatOfName(output);
  if (!output.empty()) options.outputName = Escaped(output);
  if (!encoding.empty()) options.encoding = EncodingOfWord(encoding);
  // Can be dereferenced without a test, because parsing has refused each text that DelimiterOf
  // does not know.
  if (!delimiter.empty()) options.delimiter = *DelimiterOf(delimiter);

  // Set only when one of the two flags was given; --decimal-point then stores false. Left unset
  // otherwise, so that the choice can still depend on the delimiter.
  if (decimalComma || decimalPoint) options.decimalComma = decimalComma;
  if (!header.empty()) options.header = header == "de" ? HeaderLanguage::German : HeaderLanguage::English;

  // Every input opened before anything is read; standard input at most once.
  if (std::count_if(inputNames.begin(), inputNames.end(), [](const std::string& n) { return n == "-"; }) >
      1) {
    std::cerr << "lohn93: standard input (\"-\") is named more than once\n";
    return kExitUnreadable;
  }
  struct Opened {
    std::string name;
    std::optional<Format> format;
    int fd;
  };
  std::vector<Opened> opened;
  std::vector<std::unique_ptr<FdSource>> sources;
  // The sum of the sizes of the inputs, or -1 once one of them has no known size.
  options.inputSize = 0;
  for (const std::string& name : inputNames) {
    const bool standardInput = name == "-";
    // Standard input starts with its descriptor already in place; for a named file it is replaced
    // below once the file is open.
    Opened in{standardInput ? "standard input" : name, FormatOfWord(format), STDIN_FILENO};
    // Standard input has no name to take an extension from; without --format it stays undecided
    // here.
    if (!in.format && !standardInput) in.format = FormatOfName(name);
    // No file is written while it is read (a device may be both).
    struct stat target {};
    // /dev/stdin stands for whatever standard input was redirected from, so "lohn93 -o a.csv <
    // a.csv" is refused as well. The stat limits this to regular files.
    if (!output.empty() && SameFile(standardInput ? "/dev/stdin" : name, output) &&
        ::stat(output.c_str(), &target) == 0 && S_ISREG(target.st_mode)) {
      std::cerr << fmt::format("lohn93: {}: is an input file; nothing is written\n", options.outputName);
      return kExitUnreadable;
    }
    if (!standardInput) {
      in.fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
      struct stat st {};
      // Opening a directory for reading succeeds, so it has to be ruled out by its mode.
      if (in.fd < 0 || (::fstat(in.fd, &st) == 0 && S_ISDIR(st.st_mode))) {
        std::cerr << fmt::format("lohn93: {}: cannot be opened\n", Escaped(name));
        return kExitUnreadable;
      }
    }
    struct stat st {};
    // -1 is final: after a file of 500 bytes and a pipe the value is -1, and a further file fails
    // the first test and is not added to it.
    if (options.inputSize >= 0 && ::fstat(in.fd, &st) == 0 && S_ISREG(st.st_mode))
      options.inputSize += st.st_size;
    else options.inputSize = -1;
    opened.push_back(in);
  }
  options.progress = !quiet && ::isatty(STDERR_FILENO);
  // Speaks of standard output only; an output that is a device gets its own answer when it is
  // opened below.
  options.outIsTerminal = output.empty() && ::isatty(STDOUT_FILENO);
  // A workbook is read as the CSV of its sheet; its own format is named by its extension, by
  // --format xlsx, or by the start of a file.
  std::vector<std::unique_ptr<XlsxReader>> workbooks(opened.size());
  // workbooks runs parallel to opened: the entry at i is the reader of input i, or null when that
  // input is no workbook. The later loops tell the two kinds apart by this.
  for (std::size_t i = 0; i < opened.size(); ++i) {
    Opened& in = opened[i];
    // Looks at the contents only when neither --format nor the name decided, so --format csv is
    // obeyed even for a file that begins as a zip archive.
    if (!in.format && IsWorkbook(in.fd)) in.format = Format::Xlsx;
    if (in.format != Format::Xlsx) continue;
    workbooks[i] = std::make_unique<XlsxReader>();
    // All workbooks are opened before the output is, so a broken one or a missing sheet ends the
    // run without an output file having been started.
    if (!workbooks[i]->open(in.fd, sheet)) {
      std::cerr << fmt::format("lohn93: {}: {}\n", Escaped(in.name), workbooks[i]->error());
      return kExitUnreadable;
    }
  }
  // Has to wait for the loop above, as an input may turn out to be a workbook only by its first
  // bytes.
  if (!sheet.empty() &&
      std::none_of(workbooks.begin(), workbooks.end(), [](const auto& w) { return w != nullptr; })) {
    std::cerr << "lohn93: --sheet is for an .xlsx workbook, and no input is one\n";
    return kExitUnreadable;
  }
  // The share read is of bytes of the input; a workbook's are not those of its rows.
  if (std::any_of(workbooks.begin(), workbooks.end(), [](const auto& w) { return w != nullptr; }))
    options.inputSize = -1;
  // A workbook gives results in a workbook unless told otherwise.
  if (!options.outputFormat && workbooks.front()) options.outputFormat = Format::Xlsx;
  // False while no format is set, since an empty optional equals no value; in that case the output
  // is written as text.
  const bool sheetOut = options.outputFormat == Format::Xlsx;
  if (sheetOut && options.outIsTerminal) {
    std::cerr << "lohn93: an .xlsx workbook is not written to a terminal (name a file with -o FILE, or "
                 "choose --output-format csv)\n";
    return kExitUnreadable;
  }
  // An end signal (Ctrl+C) leaves no progress line standing, and no temporary output file.
  if (options.progress) AtEndSignal(ClearShownProgressLine);

  // A file is replaced once complete; a FIFO, terminal or other device takes the results as
  // they come, as standard output does.
  std::unique_ptr<OutputFile> file;
  // Standard output unless one of the two branches below replaces it.
  int outFd = STDOUT_FILENO;
  struct stat target {};
  // A name that does not exist yet fails the stat and goes to the branch for files, as do a
  // regular file and a directory.
  if (!output.empty() && ::stat(output.c_str(), &target) == 0 && !S_ISREG(target.st_mode) &&
      !S_ISDIR(target.st_mode)) {
    // No O_CREAT, as the stat has just found it. O_NOCTTY keeps a terminal named as output from
    // becoming the controlling terminal of the process.
    outFd = ::open(output.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (outFd < 0) {
      std::cerr << fmt::format("lohn93: {}: {}\n", options.outputName, std::strerror(errno));
      return kExitUnreadable;
    }
    // The earlier answer was false because a name was given; the device named may well be a
    // terminal.
    options.outIsTerminal = ::isatty(outFd);
  } else if (!output.empty()) {
    try {
      file = std::make_unique<OutputFile>(output);
    } catch (const std::system_error& e) {
      std::cerr << fmt::format("lohn93: {}: {}\n", options.outputName, std::strerror(e.code().value()));
      return kExitUnreadable;
    }
    // OutputFile keeps owning the file; the streams below only write through its descriptor, so it
    // must outlive them, which its earlier declaration ensures.
    outFd = file->fd();
  }
  // Declared before the stream that points to it, so it is destroyed after it.
  FdOutput outBuffer(outFd);
  std::ostream fdOut(&outBuffer);
  // A workbook takes the rows in temporary files of its own and is written out at the end.
  XlsxWriter workbook;
  XlsxOutStream workbookOut(workbook);
  // Opened only for workbook output; in other runs the writer and its stream exist but stay idle.
  if (sheetOut && !workbook.open()) {
    std::cerr << fmt::format("lohn93: {}: {}\n", options.outputName, workbook.error());
    return kExitUnreadable;
  }
  // The cast gives both branches one type, so that a reference and not a copy is chosen. RunBatch
  // writes to it without knowing which it is.
  std::ostream& out = sheetOut ? static_cast<std::ostream&>(workbookOut) : fdOut;
  // Sources are held by pointer, so the objects that inputs refers to stay in place while these
  // vectors grow. They have to live until RunBatch returns.
  std::vector<std::unique_ptr<ByteSource>> sheetSources;
  std::vector<BatchInput> inputs;
  for (std::size_t i = 0; i < opened.size(); ++i) {
    const Opened& in = opened[i];
    if (workbooks[i]) {
      // The same delimiter goes to the source, which writes the sheet's rows as CSV, and to the
      // input's entry, so both sides agree on how the cells are separated.
      const SheetCsv csv = SheetCsvOf(options);
      sheetSources.push_back(std::make_unique<SheetSource>(*workbooks[i], csv.delimiter, csv.decimalMark));
      inputs.push_back({*sheetSources.back(), in.name, Format::Csv, csv.delimiter, true});
    } else {
      sources.push_back(std::make_unique<FdSource>(in.fd));
      inputs.push_back({*sources.back(), in.name, in.format});
    }
  }
  int status = RunBatch(inputs, out, std::cerr, options, RatesOf(*master));
  // A workbook can fail while its rows are being read, long after it opened well, so its error is
  // asked for again once the run is over. The raised status keeps the output from being completed
  // below.
  for (std::size_t i = 0; i < opened.size(); ++i) {
    if (workbooks[i] && !workbooks[i]->error().empty()) {
      std::cerr << fmt::format("lohn93: {}: {}\n", Escaped(opened[i].name), workbooks[i]->error());
      status = kExitUnreadable;
    }
  }
  // Comes before the commit, because closing writes the workbook through outFd, which may be the
  // temporary file. Status 1, some rows refused, still produces the workbook; only status 2 leaves
  // it out.
  if (sheetOut && status != kExitUnreadable && !workbook.close(outFd)) {
    std::cerr << fmt::format("lohn93: {}: {}\n", options.outputName, workbook.error());
    return kExitUnreadable;
  }
  if (file && status != kExitUnreadable) {
    // Results that could not all be read or written never replace the file.
    try {
      // The last step, when every byte has gone to the descriptor. A failure here turns even a run
      // without refused rows into status 2.
      file->commit();
    } catch (const std::system_error& e) {
      std::cerr << fmt::format("lohn93: {}: {}\n", options.outputName, std::strerror(e.code().value()));
      return kExitUnreadable;
    }
  }
  return status;
}
