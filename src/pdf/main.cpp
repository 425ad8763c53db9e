// prn2pdf: the printouts in LPT1.PRN as PDF, laid out as the printer would have put them on paper.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <CLI/CLI.hpp>

#include "pdf/output.h"
#include "pdf/paper.h"
#include "pdf/pdf_writer.h"
#include "pdf/printout.h"
#include "platform/cp437.h"
#include "zebri_version.h"

namespace {

using namespace zebri;
using namespace zebri::pdf;

constexpr int kExitFailed = 2;
constexpr const char* kProducer = "prn2pdf " ZEBRI_VERSION;

constexpr const char* kDescription =
    "prn2pdf - turns the printer file of ZEBRI93 (LPT1.PRN: the bytes a 1993 printer received)\n"
    "into a PDF that shows what the paper would have shown.";

constexpr const char* kFooter = R"(
Each printout is read with the printer type (1 EPSON, 2 IBM, 3 HP Laserjet, as in Stamm.dat)
that its own control strings show, unless --printer forces one type for the whole file.
On A4 (the default) and letter every page of the printout is a sheet of its own, with margins
of 12 mm: a table page with its heading on top, its lines closer together when they are more
than the sheet holds. --paper fanfold shows the 12-inch continuous paper instead, 72 lines a
sheet, as the printer fed it.
A printout starts with the printer's reset string (types 1 and 2), after the form feed that
ends the one before (type 3), or where the control strings change from type 1 or 2 to type 3
or type 3 sets its pitch again after printing.
--last (the default) renders the last printout of the file, --all every printout, --split
every printout into a file of its own, named with its number and title (OUT-01-Title.pdf, ...).
The output (default: INPUT with the extension .pdf) is written to a temporary file and renamed;
with --split every file or none. The input is never written. The creation date of the PDF is
SOURCE_DATE_EPOCH when set, else the input's modification time.
Exit status: 0 written, 2 the input could not be read, is not a printer file or holds no
printout, the output is the input, no font with every CP437 glyph was found, or the output
could not be written.
)";

int Fail(const std::string& message) {
  std::cerr << "prn2pdf: " << message << "\n";
  return kExitFailed;
}

// Words for errors of opening and reading the input; WriteReason falls back on it for the codes it
// does not word itself. Codes without a case get the system's own text.
std::string Reason(int err) {
  switch (err) {
    case ENOENT: return "no such file";
    case EISDIR: return "is a folder";
    case ENOTDIR: return "a part of the path is not a folder";
    default: return std::strerror(err);
  }
}

// What a failed write says; the folder is what is missing there.
std::string WriteReason(int err) {
  switch (err) {
    case ENOENT: return "file or folder not found";
    case EACCES:
    case EPERM:
    case EROFS: return "no permission";
    case ENOSPC: return "disk full";
    default: return Reason(err);
  }
}

// LPT1.PRN gives LPT1.pdf. An input that already ends in .pdf would come out as its own name, so
// the extension is added once more: list.pdf gives list.pdf.pdf.
std::string DefaultOutput(const std::string& input) {
  std::filesystem::path out(input);
  out.replace_extension(".pdf");
  return out == std::filesystem::path(input) ? input + ".pdf" : out.string();
}

// SOURCE_DATE_EPOCH when it is a number of seconds, else the modification time.
std::string CreationDate(const struct stat& input) {
  std::time_t when = input.st_mtime;
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
    char* end = nullptr;
    // strtoll tells an overflow only through errno, so an old value must not be left in it.
    errno = 0;
    const long long seconds = std::strtoll(epoch, &end, 10);
    // The whole text has to be a number from 0 up: "12x", "-5" or a value out of range leaves the
    // modification time in place.
    if (errno == 0 && *end == '\0' && seconds >= 0) when = static_cast<std::time_t>(seconds);
  }
  std::tm utc{};
  // Broken down as UTC, not local time, because the text ends in Z; the same input gives the same
  // date in every time zone.
  gmtime_r(&when, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

enum class Choice { Last, All, Split };

// The pages of the chosen printouts into their PDFs, as they come.
class Renderer {
 public:
  Renderer(Choice choice, std::optional<std::size_t> only, const std::string& output, const Sheet& sheet,
           const FontFile& font, std::string date)
      : choice_(choice), only_(only), output_(output), sheet_(sheet), font_(font), date_(std::move(date)) {}

  // Takes the pages in the order the stream delivers them, each with the index of its printout
  // counted from 0. A change of index is what starts the next printout; with only_ set, pages of
  // all others are dropped.
  void page(std::size_t printout, const PrintedPage& page) {
    if (only_ && printout != *only_) return;
    // current_ starts at 0, which is also the index of the first printout, so the missing document
    // has to be tested as well.
    if (!document_ || printout != current_) begin(printout, page);
    document_->page(page);
  }

  // Finishes the last PDF; true when there was one.
  bool finish() {
    if (!document_) return false;
    endDocument();
    return true;
  }

  // The files of a split, in the order of their printouts, with their titles.
  struct Part {
    std::unique_ptr<OutputFile> file;
    std::string title;
  };
  std::vector<Part>& parts() { return parts_; }
  OutputFile* single() { return single_.get(); }

 private:
  // Called at the first page of a printout. All keeps the open document, Split ends it and opens
  // another file, and Last throws it away and begins the single file anew. The title comes from
  // this first page; under All the PDF keeps the title of the first printout.
  void begin(std::size_t printout, const PrintedPage& first) {
    const bool another = document_ != nullptr;
    if (another && choice_ == Choice::All) {  // one PDF for every printout
      current_ = printout;
      return;
    }
    std::string title = PrintoutTitle(first);
    if (choice_ == Choice::Split) {
      if (another) endDocument();
      // The file must exist before the document, which writes to its descriptor from the start.
      parts_.push_back({std::make_unique<OutputFile>(output_, true), title});
      startDocument(*parts_.back().file, title);
    } else {
      if (another) {  // --last from a stream that cannot be read twice: start again
        // Destroying the document lets cairo finish its surface, which can still write to the
        // file. That has to be over before the file is restarted, or old bytes would end up in the
        // new PDF.
        document_.reset();
        single_->restart();
      }
      if (!single_) single_ = std::make_unique<OutputFile>(output_);
      startDocument(*single_, title);
    }
    current_ = printout;
  }

  void startDocument(OutputFile& file, const std::string& title) {
    document_ = std::make_unique<PdfDocument>(file.fd(), sheet_, font_, kProducer);
    document_->setTitle(Utf8FromCp437(title));
    document_->setCreationDate(date_);
  }

  // finish() comes first because it writes the rest of the PDF and throws when that fails. A file
  // of a split is closed here; the single file stays with main, which commits it.
  void endDocument() {
    document_->finish();
    document_.reset();
    if (choice_ == Choice::Split) parts_.back().file->close();
  }

  const Choice choice_;
  const std::optional<std::size_t> only_;
  const std::string output_;
  const Sheet sheet_;
  const FontFile font_;
  const std::string date_;
  std::size_t current_ = 0;
  std::unique_ptr<PdfDocument> document_;
  std::unique_ptr<OutputFile> single_;
  std::vector<Part> parts_;
};

// Empty means that not one byte was read. A file with bytes but nothing printed counts as Read,
// and the callers find that out from the number of printouts or from Renderer::finish().
enum class Outcome { Read, Empty, NotPrinter, TooLong, Failed };

// Feeds the printer file to the stream in whole lines, checking every byte; `err` tells a
// failed read.
Outcome ReadInto(int fd, PrinterStream& stream, int& err) {
  // `carried` holds the bytes after the last newline until their line is complete. Chunks "AB\nCD"
  // and "E\nF" feed "AB\n", then "CDE\n", and "F" at the end.
  PrinterFileCheck check;
  std::vector<char> buffer(1 << 16);
  std::string carried;
  bool any = false;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    // A signal interrupted the call before any byte came; the read is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      return Outcome::Failed;
    }
    if (n == 0) break;
    any = true;
    std::string_view bytes(buffer.data(), static_cast<std::size_t>(n));
    // A chunk is checked before any of it is fed, but earlier chunks may already be rendered by
    // then. The caller therefore commits nothing until the whole input has been read.
    if (!check.accept(bytes)) return check.lineTooLong() ? Outcome::TooLong : Outcome::NotPrinter;
    const std::size_t end = bytes.rfind('\n');
    if (end == std::string_view::npos) {
      carried.append(bytes);
      continue;
    }
    if (!carried.empty()) {
      carried.append(bytes.substr(0, end + 1));
      stream.feed(carried);
      carried.clear();
    } else {
      stream.feed(bytes.substr(0, end + 1));
    }
    carried.assign(bytes.substr(end + 1));
  }
  // The last line may lack its newline, so what is still carried goes in before the stream is told
  // that the input has ended.
  stream.feed(carried);
  stream.finish();
  return any ? Outcome::Read : Outcome::Empty;
}

// Writes what CLI11 prints for --help and --version; fails when the output takes it not.
int Answer(CLI::App& app, const CLI::ParseError& e) {
  app.exit(e, std::cout, std::cerr);
  // The text may still sit in the buffer, so a full disk or closed output shows only after the
  // flush. EIO stands in when the stream failed without leaving an errno.
  std::cout.flush();
  if (!std::cout) return Fail(std::string("standard output: ") + Reason(errno ? errno : EIO));
  return 0;
}

}  // namespace

// fontconfig loses an allocation while it reads its configuration; the leak check of the
// sanitizer build is told to pass over it (other builds never call this).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// Keeps the sanitizer from printing its table of matched suppressions at the end of a run.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

// Checks come before work: options, input, output name, a counting pass where possible, and the
// font. Only then are pages rendered, and the commit is the last step, so a failure on the way
// returns before any output takes its final name.
int main(int argc, char** argv) {
  CLI::App app(kDescription, "prn2pdf");
  app.footer(kFooter);
  std::string input, output, paperName;
  // 0 means that no type is forced; the option itself accepts only 1 to 3.
  int printerType = 0;
  bool last = false, all = false, split = false;
  app.add_option("INPUT", input, "the printer file, e.g. LPT1.PRN")->required();
  app.add_option("-o,--output", output, "the PDF to write (default: INPUT with the extension .pdf)");
  app.add_option("--printer", printerType, "read every printout as type 1 EPSON, 2 IBM or 3 HP Laserjet")
      ->check(CLI::IsMember({1, 2, 3}));
  app.add_option("--paper", paperName, "paper: a4 (the default), letter or fanfold")
      ->check(CLI::IsMember({"a4", "letter", "fanfold"}));
  auto* lastFlag = app.add_flag("--last", last, "render the last printout of the file (the default)");
  auto* allFlag = app.add_flag("--all", all, "render every printout into one PDF");
  auto* splitFlag = app.add_flag("--split", split, "render every printout into a PDF of its own");
  // At most one of the three can be given, so the order of the tests that set `choice` does not
  // matter, and Last is what remains without a flag.
  lastFlag->excludes(allFlag)->excludes(splitFlag);
  allFlag->excludes(splitFlag);
  app.set_version_flag("--version", "prn2pdf " ZEBRI_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) { return Answer(app, e); } catch (const CLI::CallForAllHelp& e) {
    return Answer(app, e);
  } catch (const CLI::CallForVersion& e) { return Answer(app, e); } catch (const CLI::ParseError& e) {
    // Help and version requests are ParseErrors too, so their handlers have to stand before this
    // one. Wrong options end with status 2 like every other failure, not with a code of CLI11.
    return Fail(std::string(e.what()) + " (prn2pdf --help tells more)");
  }
  const Choice choice = split ? Choice::Split : all ? Choice::All : Choice::Last;

  const int fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(input + ": cannot be read: " + Reason(errno));
  struct stat st;
  if (::fstat(fd, &st) != 0) return Fail(input + ": cannot be read: " + Reason(errno));
  // Opening a folder for reading succeeds; without this test the error would only come from the
  // first read.
  if (S_ISDIR(st.st_mode)) return Fail(input + ": cannot be read: " + Reason(EISDIR));

  if (output.empty()) output = DefaultOutput(input);
  if (SameFile(input, output)) return Fail(output + ": is the input file; nothing is written");

  // The option check lets only the three known names through, so the optional always holds a value
  // here.
  const Paper paper = paperName.empty() ? DefaultPaper(printerType) : *PaperOfName(paperName);
  const Sheet sheet = SheetOf(paper);
  // Both passes share this reading. With another number of lines or another type they could split
  // the file differently, and the index counted first would point to the wrong printout.
  const Reading reading{printerType, sheet.lines, !sheet.continuous};
  auto readFailed = [&](Outcome outcome, int err) {
    switch (outcome) {
      case Outcome::Empty: return Fail(input + ": the file is empty");
      case Outcome::NotPrinter:
        return Fail(input + ": not a printer file (it holds bytes no printout sends)");
      case Outcome::TooLong:
        return Fail(input + ": not a printer file (a line longer than " +
                    std::to_string(PrinterFileCheck::kLongestLine) + " bytes)");
      case Outcome::Failed: return Fail(input + ": cannot be read: " + Reason(err));
      case Outcome::Read: break;
    }
    return 0;
  };

  // For the last printout a file is read twice: first checked and its printouts counted, then
  // rendered; anything else is rendered as it comes.
  std::optional<std::size_t> only;
  // A pipe cannot be rewound. There `only` stays empty, every printout is rendered in turn, and
  // the renderer starts the file again at each, which leaves the last one.
  const bool twice = S_ISREG(st.st_mode) && choice == Choice::Last;
  if (twice) {
    PrinterStream counter(reading, [](std::size_t, PrintedPage&&) {});
    int err = 0;
    const Outcome outcome = ReadInto(fd, counter, err);
    if (outcome != Outcome::Read) return readFailed(outcome, err);
    if (counter.printouts() == 0) return Fail(input + ": holds no printout (nothing printed on any page)");
    // Printouts are numbered from 0 in the stream: three of them make the last one 2.
    only = counter.printouts() - 1;
    // Without going back to the start, the second pass would meet the end at once and report an
    // empty file.
    if (::lseek(fd, 0, SEEK_SET) != 0) return Fail(input + ": cannot be read: " + Reason(errno));
  }

  const std::optional<FontFile> font = FindCp437Font();
  if (!font) {
    return Fail(
        "no monospaced font with every CP437 glyph found through fontconfig (install fonts-dejavu-core)");
  }

  Renderer renderer(choice, only, output, sheet, *font, CreationDate(st));
  // The name shown with a write error: the output as asked for, until the commit of a split fails
  // at one of its own files.
  std::string failing = output;
  try {
    PrinterStream stream(reading,
                         [&](std::size_t printout, PrintedPage&& page) { renderer.page(printout, page); });
    int err = 0;
    const Outcome outcome = ReadInto(fd, stream, err);
    if (outcome != Outcome::Read) return readFailed(outcome, err);
    if (!renderer.finish()) return Fail(input + ": holds no printout (nothing printed on any page)");

    if (choice != Choice::Split) {
      renderer.single()->commit();
      return 0;
    }
    std::vector<Renderer::Part>& parts = renderer.parts();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      // Names are made only now because the width of the number depends on the count: the seventh
      // of 120 printouts is 007, of 9 it is 07.
      names.push_back(SplitName(output, i + 1, parts.size(), parts[i].title));
      if (SameFile(input, names.back()))
        return Fail(names.back() + ": is the input file; nothing is written");
      // What would stop a rename part-way stops them all before the first.
      std::error_code error;
      if (std::filesystem::is_directory(names.back(), error))
        return Fail(names.back() + ": cannot be written: " + Reason(EISDIR));
    }
    std::vector<OutputFile*> files;
    for (Renderer::Part& part : parts) files.push_back(part.file.get());
    std::size_t failed = 0;
    try {
      CommitAll(files, names, failed);
    } catch (const std::system_error&) {
      // `failed` is the index of the file at which the commit stopped. The rethrown error goes to
      // the outer handler, which prints this name.
      failing = names[failed];
      throw;
    }
  } catch (const std::system_error& e) {
    // system_error is itself a runtime_error, so it has to be caught first to keep its error code.
    return Fail(failing + ": cannot be written: " + WriteReason(e.code().value()));
  } catch (const std::runtime_error& e) {
    return Fail(std::string("the PDF could not be made: ") + e.what());
  }
  return 0;
}
