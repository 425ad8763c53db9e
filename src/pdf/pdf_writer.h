// Printouts as PDF pages through cairo: the text as text in an embedded monospaced font, the
// underlines as drawn lines.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdf/paper.h"
#include "pdf/printout.h"

namespace zebri::pdf {

// A font file (and the face in it) that fontconfig knows.
struct FontFile {
  std::string path;
  int index = 0;
};

// The first outline font of fixed pitch with a glyph for every printable CP437 byte, in the
// order fontconfig ranks them for "DejaVu Sans Mono", then "monospace".
std::optional<FontFile> FindCp437Font();

// A PDF written to a file as its pages come: every page of the printout on a sheet of its own.
// Cairo's failures throw std::runtime_error, the file's std::system_error with its errno.
class PdfDocument {
 public:
  // `producer` replaces cairo's name in the document information.
  PdfDocument(int fd, const Sheet& sheet, const FontFile& font, const std::string& producer);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // UTF-8; set before finish().
  void setTitle(const std::string& title);
  // "YYYY-MM-DDThh:mm:ssZ".
  void setCreationDate(const std::string& date);
  void page(const PrintedPage& page);
  // Writes what is left; the file then holds the whole PDF.
  void finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zebri::pdf
