// Printouts as PDF pages through cairo: the text as text in an embedded monospaced font, the
// underlines as drawn lines.
#pragma once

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

// The printouts one after the other, each page on a sheet of its own. Throws
// std::runtime_error when cairo fails.
std::string RenderPdf(const std::vector<const Printout*>& printouts, const Sheet& sheet,
                      const FontFile& font);

}  // namespace zebri::pdf
