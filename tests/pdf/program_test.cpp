// The built prn2pdf, read back with the PDF tools: the text of every page, the page count, the
// embedded font, the underline and the joined box lines in the rendered pixels, the choice of
// printouts, and the failures.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pdf/paper.h"
#include "platform/cp437.h"
#include "printouts.h"
#include "support/temp_dir.h"
#include "tables.h"

namespace zebri::pdf {
namespace {

using testing::AsLaser;
using testing::DaysResult;
using testing::MonthTable;
using testing::NetResult;
using testing::PrintedLines;
using testing::ReadFile;
using zebri::testing::TempDir;

struct Outcome {
  int status = -1;
  std::string err;
};

// Runs a command line in the directory; prn2pdf stands for the built program.
Outcome Shell(const TempDir& dir, const std::string& command) {
  const std::string program = std::string(std::getenv("ZEBRI_BINARY_DIR")) + "/dist/prn2pdf";
  std::string line = command;
  if (const std::size_t at = line.find("prn2pdf "); at != std::string::npos)
    line.replace(at, 7, "'" + program + "'");
  const int raw = std::system(("cd '" + dir.path().string() + "' && " + line + " 2>err.txt").c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, dir.read("err.txt")};
}

std::string Output(const TempDir& dir, const std::string& command) {
  Shell(dir, command + " >tool.txt");
  return dir.read("tool.txt");
}

int Pages(const TempDir& dir, const std::string& pdf) {
  const std::string info = Output(dir, "pdfinfo '" + pdf + "'");
  const std::size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// Without the empty lines at both ends and the blanks that every line starts with.
std::vector<std::string> WithoutMargins(std::vector<std::string> lines) {
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  while (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
  std::size_t margin = std::string::npos;
  for (const std::string& l : lines) {
    if (!l.empty()) margin = std::min(margin, l.find_first_not_of(' '));
  }
  for (std::string& l : lines) l = l.empty() ? l : l.substr(margin);
  return lines;
}

// The lines of a page as the text tool lays them out in columns of the pitch (its physical
// layout told the width of a character), without the margins.
std::vector<std::string> PageText(const TempDir& dir, const std::string& pdf, int page, Pitch pitch,
                                  Paper paper = Paper::A4) {
  const double width = CellWidth(SheetOf(paper), pitch);
  const std::string p = std::to_string(page);
  std::vector<std::string> lines;
  std::string text =
      Output(dir, "pdftotext -fixed " + std::to_string(width) + " -f " + p + " -l " + p + " '" + pdf + "' -");
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(testing::RightTrimmed(text.substr(start, end - start)));
  }
  if (!lines.empty() && lines.back().find('\f') != std::string::npos) lines.pop_back();
  return WithoutMargins(lines);
}

// The printed lines of a sheet in UTF-8, without the margins.
std::vector<std::string> Expected(const std::string& bytes, std::size_t first, std::size_t count) {
  const std::vector<std::string> printed = PrintedLines(bytes);
  std::vector<std::string> lines;
  for (std::size_t n = first; n < std::min(printed.size(), first + count); ++n) {
    lines.push_back(Utf8FromCp437(printed[n]));
  }
  return WithoutMargins(lines);
}

// A page rendered in grey at 2 pixels per point.
struct Pixels {
  int width = 0;
  int height = 0;
  std::string grey;
  bool dark(double x, double y) const {
    const int px = static_cast<int>(x * 2), py = static_cast<int>(y * 2);
    return px >= 0 && py >= 0 && px < width && py < height &&
           static_cast<unsigned char>(grey[py * width + px]) < 128;
  }
};

Pixels Render(const TempDir& dir, const std::string& pdf, int page) {
  const std::string p = std::to_string(page);
  Shell(dir, "pdftoppm -gray -r 144 -f " + p + " -l " + p + " -singlefile '" + pdf + "' page");
  std::ifstream in(dir.path() / "page.pgm", std::ios::binary);
  std::string magic;
  int maxValue = 0;
  Pixels px;
  in >> magic >> px.width >> px.height >> maxValue;
  in.get();
  px.grey.resize(static_cast<std::size_t>(px.width) * px.height);
  in.read(px.grey.data(), static_cast<std::streamsize>(px.grey.size()));
  if (magic != "P5" || !in) px = {};
  return px;
}

class Prn2pdf : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("ZEBRI_BINARY_DIR")) GTEST_SKIP() << "ZEBRI_BINARY_DIR is not set";
    if (Shell(dir, "command -v pdftotext pdftoppm pdfinfo pdffonts >/dev/null").status != 0) {
      GTEST_SKIP() << "poppler-utils are not installed";
    }
  }
  TempDir dir;
};

TEST_F(Prn2pdf, PagesReadBackAsThePrintedLines) {
  struct Case {
    const char* name;
    std::string bytes;
    Pitch pitch;
    int pages;
  };
  const std::vector<Case> cases = {
      {"result", DaysResult(), Pitch::Normal, 1},
      {"month table", MonthTable(), Pitch::Condensed, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("LPT1.PRN", c.bytes);
    const Outcome run = Shell(dir, "prn2pdf LPT1.PRN");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(Pages(dir, "LPT1.pdf"), c.pages);
    for (int page = 1; page <= c.pages; ++page) {
      EXPECT_EQ(PageText(dir, "LPT1.pdf", page, c.pitch), Expected(c.bytes, (page - 1) * 72, 72))
          << "page " << page;
    }
    // Every font is embedded: the column "emb" of each font line says yes.
    const std::string fonts = Output(dir, "pdffonts LPT1.pdf | tail -n +3");
    EXPECT_NE(fonts.find("DejaVuSansMono"), std::string::npos) << fonts;
    EXPECT_EQ(Output(dir, "pdffonts LPT1.pdf | tail -n +3 | grep -vc ' yes yes yes '"), "0\n") << fonts;
  }
}

// The heading of the result printout has a drawn line under its 11 characters and under
// nothing else; the box lines of the table heading meet across columns and lines.
TEST_F(Prn2pdf, UnderlineAndBoxLines) {
  const Sheet sheet = SheetOf(Paper::Fanfold);
  // Pixel rows of the line that are dark from the first to the last column given.
  auto ruledRows = [&](const Pixels& px, int line, int fromColumn, int toColumn, Pitch pitch) {
    const double cell = CellWidth(sheet, pitch);
    int rows = 0;
    for (double y = LineTop(sheet, line); y < LineTop(sheet, line + 1); y += 0.5) {
      bool full = true;
      for (double x = XOf(sheet, 0) + fromColumn * cell + 1; x < XOf(sheet, 0) + (toColumn + 1) * cell - 1;
           x += 0.5) {
        full = full && px.dark(x, y);
      }
      rows += full;
    }
    return rows;
  };

  dir.write("LPT1.PRN", DaysResult());
  ASSERT_EQ(Shell(dir, "prn2pdf --paper fanfold LPT1.PRN").status, 0);
  const Pixels result = Render(dir, "LPT1.pdf", 1);
  ASSERT_GT(result.width, 0);
  EXPECT_GT(ruledRows(result, 4, 0, 10, Pitch::Normal), 0);    // "Lohn Mai 93"
  EXPECT_EQ(ruledRows(result, 4, 0, 11, Pitch::Normal), 0);    // not past it
  EXPECT_EQ(ruledRows(result, 6, 0, 10, Pitch::Normal), 0);    // "Steuertabelle"
  EXPECT_GT(ruledRows(result, 13, 68, 77, Pitch::Normal), 0);  // the line drawn with code 196

  dir.write("LPT1.PRN", MonthTable());
  ASSERT_EQ(Shell(dir, "prn2pdf --paper fanfold LPT1.PRN").status, 0);
  const Pixels table = Render(dir, "LPT1.pdf", 1);
  ASSERT_GT(table.width, 0);
  // Heading lines 4 to 7: the top line runs through all 98 columns...
  const double cell = CellWidth(sheet, Pitch::Condensed);
  bool topJoined = false;
  for (double y = LineTop(sheet, 3); y < LineTop(sheet, 4) && !topJoined; y += 0.5) {
    bool full = true;
    for (double x = XOf(sheet, 0) + cell / 2; x < XOf(sheet, 0) + 97.5 * cell; x += 0.5)
      full = full && table.dark(x, y);
    topJoined = full;
  }
  EXPECT_TRUE(topJoined);
  // ... and the left edge from the middle of the first line to the middle of the fourth.
  bool edgeJoined = true;
  for (double y = LineTop(sheet, 3) + kLinePitch / 2; y < LineTop(sheet, 6) + kLinePitch / 2; y += 0.5) {
    bool dark = false;
    for (double x = XOf(sheet, 0); x < XOf(sheet, 0) + cell; x += 0.5) dark = dark || table.dark(x, y);
    edgeJoined = edgeJoined && dark;
  }
  EXPECT_TRUE(edgeJoined);
}

TEST_F(Prn2pdf, LastAllOrSplit) {
  dir.write("LPT1.PRN", DaysResult() + MonthTable() + NetResult());
  ASSERT_EQ(Shell(dir, "prn2pdf LPT1.PRN").status, 0);
  EXPECT_EQ(Pages(dir, "LPT1.pdf"), 1);
  EXPECT_EQ(PageText(dir, "LPT1.pdf", 1, Pitch::Normal), Expected(NetResult(), 0, 72));

  ASSERT_EQ(Shell(dir, "prn2pdf --all LPT1.PRN -o alle.pdf").status, 0);
  EXPECT_EQ(Pages(dir, "alle.pdf"), 4);
  EXPECT_EQ(PageText(dir, "alle.pdf", 2, Pitch::Condensed), Expected(MonthTable(), 0, 72));

  ASSERT_EQ(Shell(dir, "prn2pdf --split LPT1.PRN -o teil.pdf").status, 0);
  EXPECT_EQ(Pages(dir, "teil-01-Lohn-Mai-93.pdf"), 1);
  EXPECT_EQ(Pages(dir, "teil-02-allgemeine-Tabelle-Monat-93.pdf"), 2);
  EXPECT_EQ(Pages(dir, "teil-03-Steuertabelle-Monat-93.pdf"), 1);
  EXPECT_EQ(PageText(dir, "teil-01-Lohn-Mai-93.pdf", 1, Pitch::Normal), Expected(DaysResult(), 0, 72));
  EXPECT_EQ(PageText(dir, "teil-03-Steuertabelle-Monat-93.pdf", 1, Pitch::Normal),
            Expected(NetResult(), 0, 72));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "teil.pdf"));
  EXPECT_EQ(dir.names().size(), 8u);  // LPT1.PRN, LPT1.pdf, alle.pdf, three parts, the tools' files

  // All or none: a folder in the place of the last file stops the split before the first.
  for (const std::string& name : dir.names()) {
    if (name.starts_with("teil-")) std::filesystem::remove(dir.path() / name);
  }
  std::filesystem::create_directory(dir.path() / "teil-03-Steuertabelle-Monat-93.pdf");
  const Outcome run = Shell(dir, "prn2pdf --split LPT1.PRN -o teil.pdf");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "prn2pdf: teil-03-Steuertabelle-Monat-93.pdf: cannot be written: is a folder\n");
  for (const std::string& name : dir.names()) {
    EXPECT_TRUE(!name.starts_with("teil-0") || std::filesystem::is_directory(dir.path() / name)) << name;
    EXPECT_EQ(name.find(".prn2pdf-"), std::string::npos) << name;
  }

  // A rename that fails part-way (the second name is one byte too long) takes back the first:
  // a new file is removed, a file it replaced comes back.
  std::filesystem::remove(dir.path() / "teil-03-Steuertabelle-Monat-93.pdf");
  dir.write("zwei.prn", DaysResult() + MonthTable());
  const std::string base(221, 'x');
  const std::string first = base + "-01-Lohn-Mai-93.pdf";
  for (const bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "replacing" : "new");
    if (existed) dir.write(first, "old");
    const Outcome partWay = Shell(dir, "prn2pdf --split zwei.prn -o " + base + ".pdf");
    EXPECT_EQ(partWay.status, 2);
    EXPECT_EQ(
        partWay.err.find("prn2pdf: " + base + "-02-allgemeine-Tabelle-Monat-93.pdf: cannot be written: "), 0u)
        << partWay.err;
    for (const std::string& name : dir.names()) {
      EXPECT_TRUE(!name.starts_with(base) || (existed && name == first)) << name;
      EXPECT_EQ(name.find(".prn2pdf-"), std::string::npos) << name;
    }
    if (existed) { EXPECT_EQ(dir.read(first), "old"); }
  }
}

TEST_F(Prn2pdf, BadInputAndUnwritableOutput) {
  struct Case {
    const char* name;
    const char* input;  // nullptr: no file
    std::string arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"empty", "", "in.prn", "prn2pdf: in.prn: the file is empty\n"},
      {"no printout", "\x1b@\r\n\r\n\x1b-1\r\n\r\n\x1b-0\r\n", "in.prn",
       "prn2pdf: in.prn: holds no printout (nothing printed on any page)\n"},
      {"missing", nullptr, "in.prn", "prn2pdf: in.prn: cannot be read: no such file\n"},
      {"folder", nullptr, ".", "prn2pdf: .: cannot be read: is a folder\n"},
      {"under a file", "Text\r\n", "in.prn/x",
       "prn2pdf: in.prn/x: cannot be read: a part of the path is not a folder\n"},
      {"NUL bytes", "\0\0\0\0", "in.prn", "prn2pdf: in.prn: not a printer file"},
      {"long lines", nullptr, "lang.prn",
       "prn2pdf: lang.prn: not a printer file (a line longer than 1000 bytes)\n"},
      {"random bytes", nullptr, "zufall.bin", "prn2pdf: zufall.bin: not a printer file"},
      {"a PDF", nullptr, "ein.pdf", "prn2pdf: ein.pdf: not a printer file"},
      {"zeros", nullptr, "/dev/zero -o null.pdf", "prn2pdf: /dev/zero: not a printer file"},
      {"endless random bytes", nullptr, "/dev/urandom -o null.pdf",
       "prn2pdf: /dev/urandom: not a printer file"},
      {"no folder", "Text\r\n", "in.prn -o fehlt/out.pdf",
       "prn2pdf: fehlt/out.pdf: cannot be written: file or folder not found\n"},
      {"bad option", "Text\r\n", "--paper a3 in.prn", "prn2pdf: --paper: a3 not in {a4,letter,fanfold}"},
      {"no input", "Text\r\n", "", "prn2pdf: INPUT is required"},
  };
  std::string lines;
  for (int n = 0; n < 20; ++n) lines += std::string(5000, 'x') + "\r\n";
  std::string random(100000, '\0');
  unsigned state = 19;
  for (char& b : random) b = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
  dir.write("LPT1.PRN", DaysResult());
  ASSERT_EQ(Shell(dir, "prn2pdf LPT1.PRN -o ein.bin").status, 0);
  dir.write("ein.pdf", dir.read("ein.bin"));
  dir.write("lang.prn", lines);
  dir.write("zufall.bin", random);
  for (const char* name : {"LPT1.PRN", "ein.bin"}) std::filesystem::remove(dir.path() / name);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir.path() / "in.prn");
    if (c.input)
      dir.write("in.prn",
                std::string(c.input, c.name == std::string("NUL bytes") ? 4 : std::strlen(c.input)));
    const Outcome run = Shell(dir, "prn2pdf " + c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.find(c.message), 0u) << run.err;
    for (const std::string& name : dir.names()) {
      EXPECT_TRUE(name.find(".pdf") == std::string::npos || name == "ein.pdf") << name;
      EXPECT_EQ(name.find(".prn2pdf-"), std::string::npos) << name;  // no temporary file left
    }
  }
  // An output that may not be replaced stays as it was, also as a file of a split.
  dir.write("in.prn", "Text\r\n");
  dir.write("out.pdf", "old");
  dir.write("out-01-Text.pdf", "old");
  for (const char* name : {"out.pdf", "out-01-Text.pdf"})
    std::filesystem::permissions(dir.path() / name, std::filesystem::perms::owner_read);
  if (Shell(dir, "test -w out.pdf").status != 0) {  // root may write anyway
    EXPECT_EQ(Shell(dir, "prn2pdf in.prn -o out.pdf").status, 2);
    EXPECT_EQ(dir.read("out.pdf"), "old");
    EXPECT_EQ(Shell(dir, "prn2pdf --split in.prn -o out.pdf").status, 2);
    EXPECT_EQ(dir.read("out-01-Text.pdf"), "old");
  }
}

// Without a font that has every CP437 glyph the program says so instead of writing a PDF.
TEST_F(Prn2pdf, NoSuitableFont) {
  dir.write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
  dir.write("LPT1.PRN", DaysResult());
  const Outcome run = Shell(dir, "FONTCONFIG_FILE=\"$PWD/fonts.conf\" prn2pdf LPT1.PRN");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("no monospaced font with every CP437 glyph"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "LPT1.pdf"));
}

// An output that is the input, by any name, is refused before anything is written.
TEST_F(Prn2pdf, InputIsNeverWritten) {
  struct Case {
    const char* name;
    std::string setUp;
    std::string input;
    std::string arguments;
  };
  const std::vector<Case> cases = {
      {"same path", "", "LPT1.PRN", "LPT1.PRN -o LPT1.PRN"},
      {"same file, another path", "", "LPT1.PRN", "--all LPT1.PRN -o ./LPT1.PRN"},
      {"symbolic link", "ln -s LPT1.PRN out.pdf", "LPT1.PRN", "LPT1.PRN -o out.pdf"},
      {"hard link", "ln LPT1.PRN out.pdf", "LPT1.PRN", "LPT1.PRN -o out.pdf"},
      {"input through a link", "ln -s LPT1.PRN in.prn", "LPT1.PRN", "in.prn -o LPT1.PRN"},
      // The first file of the split would be the input: none is written.
      {"split", "", "teil-01-Lohn-Mai-93.pdf", "--split teil-01-Lohn-Mai-93.pdf -o teil.pdf"},
  };
  const std::string bytes = DaysResult() + MonthTable();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : dir.names()) std::filesystem::remove(dir.path() / name);
    dir.write(c.input, bytes);
    if (!c.setUp.empty()) { ASSERT_EQ(Shell(dir, c.setUp).status, 0); }
    const Outcome run = Shell(dir, "prn2pdf " + c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.find("prn2pdf: "), 0u) << run.err;
    EXPECT_NE(run.err.find("is the input file"), std::string::npos) << run.err;
    EXPECT_EQ(dir.read(c.input), bytes);
    for (const std::string& name : dir.names()) {
      EXPECT_EQ(name.find("teil-02"), std::string::npos) << name;
      EXPECT_EQ(name.find(".prn2pdf-"), std::string::npos) << name;
    }
  }
}

// The lines without their blanks: the text tool puts characters of 16.66 pitch a column off
// now and then (the columns are checked in the other pitches and by the interpreter's tests).
std::vector<std::string> Unspaced(std::vector<std::string> lines) {
  for (std::string& line : lines) std::erase(line, ' ');
  return lines;
}

// Printouts of both printer families in one file, in any order: each as printed, none with a
// control string as text, with --all and with --split.
TEST_F(Prn2pdf, PrintoutsOfEveryPrinterType) {
  struct Part {
    std::string bytes;
    Pitch pitch;
    int pages;
    std::string file;
  };
  const std::vector<Part> parts = {
      {DaysResult(), Pitch::Normal, 1, "Lohn-Mai-93"},
      {AsLaser(MonthTable()), Pitch::Sixteen, 2, "allgemeine-Tabelle-Monat-93"},
      {NetResult(), Pitch::Normal, 1, "Steuertabelle-Monat-93"},
      {AsLaser(DaysResult()), Pitch::Sixteen, 1, "Lohn-Mai-93"},
  };
  for (const std::vector<int>& order : std::vector<std::vector<int>>{{0, 1, 2, 3}, {3, 1, 0, 2}}) {
    SCOPED_TRACE(::testing::PrintToString(order));
    for (const std::string& name : dir.names()) std::filesystem::remove(dir.path() / name);
    std::string bytes;
    for (int i : order) bytes += parts[i].bytes;
    dir.write("LPT1.PRN", bytes);
    ASSERT_EQ(Shell(dir, "prn2pdf --all LPT1.PRN -o alle.pdf").status, 0);
    ASSERT_EQ(Pages(dir, "alle.pdf"), 5);
    const std::string text = Output(dir, "pdftotext alle.pdf -");
    for (const char* code : {"dD", "d@", "16.66", "-1", "-0"})
      EXPECT_EQ(text.find(code), std::string::npos) << code;
    ASSERT_EQ(Shell(dir, "prn2pdf --split LPT1.PRN -o teil.pdf").status, 0);
    int sheet = 1;
    for (std::size_t n = 0; n < order.size(); ++n) {
      const Part& part = parts[order[n]];
      const std::string file = "teil-0" + std::to_string(n + 1) + "-" + part.file + ".pdf";
      ASSERT_EQ(Pages(dir, file), part.pages) << file;
      for (int page = 1; page <= part.pages; ++page, ++sheet) {
        const std::vector<std::string> expected = Unspaced(Expected(part.bytes, (page - 1) * 72, 72));
        EXPECT_EQ(Unspaced(PageText(dir, "alle.pdf", sheet, part.pitch)), expected) << "sheet " << sheet;
        EXPECT_EQ(Unspaced(PageText(dir, file, page, part.pitch)), expected) << file << " page " << page;
      }
    }
  }
}

// On A4 and letter every page of a table is a sheet that begins with its heading and holds
// whole rows, inside margins of at least 10 mm.
TEST_F(Prn2pdf, EveryPageOfTheTableOnASheet) {
  struct Case {
    const char* name;
    std::string bytes;
    Pitch pitch;
    std::vector<std::size_t> pageLines;  // heading and rows
    std::size_t setUp;
    std::size_t gap;
  };
  const std::vector<Case> cases = {
      {"wage table", testing::Joined(testing::WageTableLines(30, 1)), Pitch::Condensed, {63, 63, 33}, 3, 9},
      {"income table",
       testing::Joined(testing::IncomeTableLines(130, 1)),
       Pitch::Normal,
       {63, 63, 16},
       5,
       10},
  };
  constexpr double kTenMillimetres = 10 * kPointsPerInch / 25.4;
  for (const Case& c : cases) {
    for (const char* paper : {"a4", "letter"}) {
      SCOPED_TRACE(std::string(c.name) + " on " + paper);
      dir.write("table.prn", c.bytes);
      ASSERT_EQ(Shell(dir, std::string("prn2pdf --paper ") + paper + " table.prn").status, 0);
      ASSERT_EQ(Pages(dir, "table.pdf"), static_cast<int>(c.pageLines.size()));
      const std::vector<std::string> heading = Expected(c.bytes, c.setUp, 1);
      std::size_t at = c.setUp;
      for (std::size_t n = 0; n < c.pageLines.size(); ++n) {
        SCOPED_TRACE(n + 1);
        const std::vector<std::string> text =
            PageText(dir, "table.pdf", static_cast<int>(n + 1), c.pitch, *PaperOfName(paper));
        EXPECT_EQ(text, Expected(c.bytes, at, c.pageLines[n]));
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text[0], heading[0]);
        at += c.pageLines[n] + c.gap;

        const Pixels px = Render(dir, "table.pdf", static_cast<int>(n + 1));
        ASSERT_GT(px.width, 0);
        int left = px.width, right = -1, top = px.height, bottom = -1;
        for (int y = 0; y < px.height; ++y) {
          for (int x = 0; x < px.width; ++x) {
            if (static_cast<unsigned char>(px.grey[y * px.width + x]) >= 128) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
          }
        }
        ASSERT_GE(right, 0);
        EXPECT_GE(left / 2.0, kTenMillimetres);
        EXPECT_GE(top / 2.0, kTenMillimetres);
        EXPECT_GE((px.width - 1 - right) / 2.0, kTenMillimetres);
        EXPECT_GE((px.height - 1 - bottom) / 2.0, kTenMillimetres);
      }
    }
  }
}

// Title and producer in the document information; the creation date is SOURCE_DATE_EPOCH or
// the input's modification time, so that the same input gives the same bytes.
TEST_F(Prn2pdf, SameInputSameBytes) {
  dir.write("LPT1.PRN", DaysResult() + MonthTable() + DaysResult());
  ASSERT_EQ(Shell(dir, "touch -d @1000000000 LPT1.PRN").status, 0);
  ASSERT_EQ(Shell(dir, "prn2pdf --all LPT1.PRN -o eins.pdf").status, 0);
  ASSERT_EQ(Shell(dir, "sleep 1; prn2pdf --all LPT1.PRN -o zwei.pdf").status, 0);
  EXPECT_EQ(dir.read("eins.pdf"), dir.read("zwei.pdf"));
  const std::string version = Output(dir, "prn2pdf --version");
  const std::string info = Output(dir, "pdfinfo -isodates eins.pdf");
  EXPECT_NE(info.find("Title:           Lohn Mai 93\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Producer:        " + version), std::string::npos) << info;
  EXPECT_NE(info.find("CreationDate:    2001-09-09T01:46:40Z"), std::string::npos) << info;
  ASSERT_EQ(Shell(dir, "SOURCE_DATE_EPOCH=86400 prn2pdf LPT1.PRN -o drei.pdf").status, 0);
  EXPECT_NE(Output(dir, "pdfinfo -isodates drei.pdf").find("CreationDate:    1970-01-02T00:00:00Z"),
            std::string::npos);
}

// Pages are drawn and written one at a time: a printout of 1 500 pages converts within a
// memory limit that holding every page would exceed.
TEST_F(Prn2pdf, MemoryDoesNotGrowWithTheInput) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
#endif
  {
    std::ofstream out(dir.path() / "jahr.prn", std::ios::binary);
    testing::ForEachWageTableLine(18000, 1, [&](const std::string& line) { out << line << "\r\n"; });
  }
  const Outcome run = Shell(dir, "ulimit -v 100000 && prn2pdf --all jahr.prn");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Pages(dir, "jahr.pdf"), 1500);
}

// A pipe as input is read once (the last printout is the one left at its end), and a pipe as
// output is written in place.
TEST_F(Prn2pdf, PipesInAndOut) {
  dir.write("LPT1.PRN", DaysResult() + MonthTable() + NetResult());
  ASSERT_EQ(Shell(dir, "cat LPT1.PRN | prn2pdf /dev/stdin -o letzter.pdf").status, 0);
  ASSERT_EQ(Pages(dir, "letzter.pdf"), 1);
  EXPECT_EQ(PageText(dir, "letzter.pdf", 1, Pitch::Normal), Expected(NetResult(), 0, 72));
  ASSERT_EQ(Shell(dir, "cat LPT1.PRN | prn2pdf --all /dev/stdin -o /dev/stdout | cat >alle.pdf").status, 0);
  ASSERT_EQ(Pages(dir, "alle.pdf"), 4);
  EXPECT_EQ(PageText(dir, "alle.pdf", 2, Pitch::Condensed), Expected(MonthTable(), 0, 72));
}

// A conversion ended by a signal leaves no temporary file and no PDF.
TEST_F(Prn2pdf, EndedBySignalLeavesNothing) {
  {
    std::ofstream out(dir.path() / "jahr.prn", std::ios::binary);
    testing::ForEachWageTableLine(18000, 1, [&](const std::string& line) { out << line << "\r\n"; });
  }
  for (const char* options : {"--all", "--split"}) {
    SCOPED_TRACE(options);
    const Outcome run = Shell(dir, std::string("prn2pdf ") + options +
                                       " jahr.prn -o jahr.pdf & pid=$!; "
                                       "while ! ls -A | grep -q '^[.]prn2pdf-'; do sleep 0.01; done; "
                                       "kill -TERM $pid; wait $pid");
    EXPECT_EQ(run.status, 128 + SIGTERM);
    for (const std::string& name : dir.names()) EXPECT_EQ(name.find("pdf"), std::string::npos) << name;
  }
  // The file size limit ends it too.
  const Outcome limited = Shell(dir, "ulimit -f 100 && prn2pdf --all jahr.prn -o jahr.pdf");
  EXPECT_EQ(limited.status, 128 + SIGXFSZ);
  for (const std::string& name : dir.names()) EXPECT_EQ(name.find("pdf"), std::string::npos) << name;
}

// --version and --help fail when what they print cannot be written.
TEST_F(Prn2pdf, AnswersThatCannotBeWritten) {
  for (const char* option : {"--version", "--help"}) {
    SCOPED_TRACE(option);
    EXPECT_EQ(Shell(dir, std::string("prn2pdf ") + option + " >answer.txt").status, 0);
    EXPECT_FALSE(dir.read("answer.txt").empty());
    const Outcome full = Shell(dir, std::string("prn2pdf ") + option + " >/dev/full");
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.err.find("prn2pdf: "), 0u) << full.err;
  }
}

}  // namespace
}  // namespace zebri::pdf
