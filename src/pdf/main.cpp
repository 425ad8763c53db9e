// prn2pdf: the printouts in LPT1.PRN as PDF, laid out as the printer would have put them on paper.
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "pdf/paper.h"
#include "pdf/pdf_writer.h"
#include "pdf/printout.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "zebri_version.h"

namespace {

using namespace zebri;
using namespace zebri::pdf;

constexpr int kExitFailed = 2;

constexpr const char* kDescription =
    "prn2pdf - turns the printer file of ZEBRI93 (LPT1.PRN: the bytes a 1993 printer received)\n"
    "into a PDF that shows what the paper would have shown.";

constexpr const char* kFooter = R"(
The printer type (1 EPSON, 2 IBM, 3 HP Laserjet, as in Stamm.dat) is recognised from its control
strings when --printer is not given. The paper defaults to 12-inch continuous paper (fanfold) for
types 1 and 2 and to A4 for type 3; a sheet holds 72, 70 (A4) or 66 (letter) lines, and a new
sheet starts after them when no form feed comes.
A printout starts with the printer's reset string (types 1 and 2) or after the form feed that
ends the one before (type 3). --last (the default) renders the last printout of the file, --all
every printout, --split every printout into a file of its own (OUT-1.pdf, OUT-2.pdf, ...).
The output (default: INPUT with the extension .pdf) is written to a temporary file and renamed.
Exit status: 0 written, 2 the input could not be read or holds no printout, no font with every
CP437 glyph was found, or the output could not be written.
)";

std::string Describe(int code) {
  switch (code) {
    case errc::FileNotFound: return "file or folder not found";
    case errc::WriteProtected: return "no permission";
    case errc::DiskFull: return "disk full";
    case errc::DriveNotReady: return "device not there";
    case errc::DiskMediaError: return "input/output error";
    default: return "error code " + std::to_string(code);
  }
}

std::string DefaultOutput(const std::string& input) {
  std::filesystem::path out(input);
  out.replace_extension(".pdf");
  return out == std::filesystem::path(input) ? input + ".pdf" : out.string();
}

// OUT.pdf becomes OUT-n.pdf.
std::string SplitName(const std::string& out, std::size_t n) {
  std::filesystem::path path(out);
  std::string ext = path.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".pdf") path.replace_extension();
  return path.string() + "-" + std::to_string(n) + ".pdf";
}

int Fail(const std::string& message) {
  std::cerr << "prn2pdf: " << message << "\n";
  return kExitFailed;
}

}  // namespace

// fontconfig loses an allocation while it reads its configuration; the leak check of the
// sanitizer build is told to pass over it (other builds never call this).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

int main(int argc, char** argv) {
  CLI::App app(kDescription, "prn2pdf");
  app.footer(kFooter);
  std::string input, output, paperName;
  int printerType = 0;
  bool last = false, all = false, split = false;
  app.add_option("INPUT", input, "the printer file, e.g. LPT1.PRN")->required();
  app.add_option("-o,--output", output, "the PDF to write (default: INPUT with the extension .pdf)");
  app.add_option("--printer", printerType, "printer type of the stream: 1 EPSON, 2 IBM, 3 HP Laserjet")
      ->check(CLI::IsMember({1, 2, 3}));
  app.add_option("--paper", paperName, "paper: a4, letter or fanfold")
      ->check(CLI::IsMember({"a4", "letter", "fanfold"}));
  auto* lastFlag = app.add_flag("--last", last, "render the last printout of the file (the default)");
  auto* allFlag = app.add_flag("--all", all, "render every printout into one PDF");
  auto* splitFlag = app.add_flag("--split", split, "render every printout into a PDF of its own");
  lastFlag->excludes(allFlag)->excludes(splitFlag);
  allFlag->excludes(splitFlag);
  app.set_version_flag("--version", "prn2pdf " ZEBRI_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);
    return status == 0 ? 0 : kExitFailed;
  }

  std::string bytes;
  try {
    bytes = ReadWholeFile(input);
  } catch (const RunError& e) { return Fail(input + ": cannot be read: " + Describe(e.code)); }
  if (bytes.empty()) return Fail(input + ": the file is empty");

  if (printerType == 0) printerType = RecognisePrinterType(bytes);
  const Paper paper = paperName.empty() ? DefaultPaper(printerType) : *PaperOfName(paperName);
  const Sheet sheet = SheetOf(paper);
  const std::vector<Printout> printouts = InterpretPrinterBytes(bytes, printerType, sheet.lines);
  if (printouts.empty()) return Fail(input + ": holds no printout (nothing printed on any page)");

  const std::optional<FontFile> font = FindCp437Font();
  if (!font) {
    return Fail(
        "no monospaced font with every CP437 glyph found through fontconfig (install fonts-dejavu-core)");
  }

  if (output.empty()) output = DefaultOutput(input);
  std::vector<std::pair<std::string, std::string>> files;  // name, PDF
  try {
    if (split) {
      for (std::size_t i = 0; i < printouts.size(); ++i) {
        files.emplace_back(SplitName(output, i + 1), RenderPdf({&printouts[i]}, sheet, *font));
      }
    } else {
      std::vector<const Printout*> chosen;
      if (all) {
        for (const Printout& p : printouts) chosen.push_back(&p);
      } else {
        chosen.push_back(&printouts.back());
      }
      files.emplace_back(output, RenderPdf(chosen, sheet, *font));
    }
  } catch (const std::runtime_error& e) {
    return Fail(std::string("the PDF could not be made: ") + e.what());
  }

  for (const auto& [name, pdf] : files) {
    try {
      WriteFileAtomically(name, pdf);
    } catch (const RunError& e) { return Fail(name + ": cannot be written: " + Describe(e.code)); }
  }
  return 0;
}
