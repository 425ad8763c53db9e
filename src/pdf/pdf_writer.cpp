#include "pdf/pdf_writer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/cp437.h"

namespace zebri::pdf {
namespace {

template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using Pattern = std::unique_ptr<FcPattern, Deleter<FcPattern, FcPatternDestroy>>;
using FontSet = std::unique_ptr<FcFontSet, Deleter<FcFontSet, FcFontSetDestroy>>;
using CharSet = std::unique_ptr<FcCharSet, Deleter<FcCharSet, FcCharSetDestroy>>;
using Surface = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_t, cairo_surface_destroy>>;
using Context = std::unique_ptr<cairo_t, Deleter<cairo_t, cairo_destroy>>;
using FontFace = std::unique_ptr<cairo_font_face_t, Deleter<cairo_font_face_t, cairo_font_face_destroy>>;
using FontOptions =
    std::unique_ptr<cairo_font_options_t, Deleter<cairo_font_options_t, cairo_font_options_destroy>>;

// Underline below the baseline and its thickness, as shares of the glyph height.
constexpr double kUnderlineDrop = 0.12;
constexpr double kUnderlineThickness = 0.06;

// The glyph of a printed byte; blanks are plain spaces.
char32_t GlyphOf(unsigned char byte) { return IsBlank(byte) ? U' ' : kCp437Glyphs[byte]; }

// The glyphs a printout can show: every byte but the controls and the blanks.
CharSet Cp437CharSet() {
  CharSet set(FcCharSetCreate());
  for (int b = 33; b < 255; ++b) {
    if (b != 127) FcCharSetAddChar(set.get(), kCp437Glyphs[b]);
  }
  return set;
}

// The bytes cairo writes, on their way to the file: its own name in the document information
// gives way to the producer's, in as many bytes (padded with blanks after the string), so that
// no offset in the file moves.
class Output {
 public:
  Output(int fd, std::string producer) : fd_(fd), producer_(std::move(producer)) {}

  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<Output*>(closure);
    out->pending_.append(reinterpret_cast<const char*>(data), length);
    return out->pass(false) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
  }

  bool close() { return pass(true); }
  int error() const { return error_; }

 private:
  static constexpr std::string_view kKey = "/Producer (";
  static constexpr std::size_t kLongestEntry = 1024;

  // Writes what can no longer be part of the entry; everything at the end.
  bool pass(bool all) {
    std::size_t keep = 0;
    if (!replaced_) {
      const std::size_t at = pending_.find(kKey);
      const std::size_t end = at == std::string::npos ? at : pending_.find('\n', at);
      if (end != std::string::npos) {
        replace(at, end);
      } else if (at != std::string::npos) {
        keep = pending_.size() - at;
        if (keep > kLongestEntry) {  // not cairo's entry: left as it is
          replaced_ = true;
          keep = 0;
        }
      } else {
        keep = std::min(pending_.size(), kKey.size() - 1);
      }
    }
    if (all) keep = 0;
    if (!writeAll(std::string_view(pending_).substr(0, pending_.size() - keep))) return false;
    pending_.erase(0, pending_.size() - keep);
    return true;
  }

  // The entry from `at` up to the end of its line.
  void replace(std::size_t at, std::size_t end) {
    replaced_ = true;
    std::size_t close = pending_.rfind(')', end);
    if (close == std::string::npos || close < at) return;
    const std::size_t room = close + 1 - at;
    std::string entry = std::string(kKey) + producer_ + ")";
    if (entry.size() > room) return;
    entry.resize(room, ' ');
    pending_.replace(at, room, entry);
  }

  bool writeAll(std::string_view bytes) {
    if (error_ != 0) return false;
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = n < 0 ? errno : EIO;
        return false;
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  const int fd_;
  const std::string producer_;
  std::string pending_;
  bool replaced_ = false;
  int error_ = 0;
};

void Check(cairo_status_t status) {
  if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error(cairo_status_to_string(status));
}

// Draws the pages of the printouts with one font: each pitch gets the width of its columns,
// and every pitch the full line height, so box lines meet across lines and columns.
class Renderer {
 public:
  Renderer(cairo_t* cr, const Sheet& sheet) : cr_(cr), sheet_(sheet) {
    cairo_set_font_size(cr_, kMeasureSize);
    cairo_text_extents_t box, digit;
    cairo_text_extents(cr_, "\u2502", &box);
    cairo_text_extents(cr_, "0", &digit);
    Check(cairo_status(cr_));
    if (box.height <= 0 || digit.x_advance <= 0) throw std::runtime_error("the font has no usable glyphs");
    heightEm_ = box.height / kMeasureSize;
    topEm_ = -box.y_bearing / kMeasureSize;
    advanceEm_ = digit.x_advance / kMeasureSize;
  }

  void page(const PrintedPage& page) {
    pitch_ = LinePitchOf(sheet_, static_cast<int>(page.lines.size()));
    cairo_set_source_rgb(cr_, 0, 0, 0);
    for (std::size_t n = 0; n < page.lines.size(); ++n) line(page.lines[n], static_cast<int>(n));
    cairo_show_page(cr_);
  }

 private:
  static constexpr double kMeasureSize = 1000;

  double glyphHeight() const { return pitch_; }
  double baseline(int line) const {
    return LineTop(sheet_, line, pitch_) + topEm_ * glyphHeight() / heightEm_;
  }

  void usePitch(Pitch pitch) {
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, CellWidth(sheet_, pitch) / advanceEm_, glyphHeight() / heightEm_);
    cairo_set_font_matrix(cr_, &m);
  }

  // The characters in runs of one pitch that follow each other without a gap; each run is
  // one piece of text, its blanks included, so a copied line keeps its columns.
  void line(const PrintedLine& printed, int n) {
    const std::vector<PrintedChar>& chars = printed.chars;
    for (std::size_t i = 0; i < chars.size();) {
      std::size_t end = i + 1;
      while (end < chars.size() && chars[end].pitch == chars[i].pitch &&
             chars[end].x == chars[end - 1].x + Advance(chars[i].pitch)) {
        ++end;
      }
      std::size_t first = i, last = end;
      while (first < last && IsBlank(chars[first].byte)) ++first;
      while (last > first && IsBlank(chars[last - 1].byte)) --last;
      if (first < last) {
        std::string text;
        for (std::size_t k = first; k < last; ++k) AppendUtf8(text, GlyphOf(chars[k].byte));
        usePitch(chars[i].pitch);
        cairo_move_to(cr_, XOf(sheet_, chars[first].x), baseline(n));
        cairo_show_text(cr_, text.c_str());
      }
      i = end;
    }
    bool underlined = false;
    const double top = baseline(n) + kUnderlineDrop * glyphHeight();
    for (const PrintedChar& c : chars) {
      if (!c.underline) continue;
      cairo_rectangle(cr_, XOf(sheet_, c.x), top, CellWidth(sheet_, c.pitch),
                      kUnderlineThickness * glyphHeight());
      underlined = true;
    }
    if (underlined) cairo_fill(cr_);
  }

  cairo_t* cr_;
  const Sheet sheet_;
  double pitch_ = kLinePitch;  // distance of the lines of the page
  double heightEm_ = 1;        // height of the box-drawing line, per unit of font size
  double topEm_ = 1;           // its top above the baseline
  double advanceEm_ = 1;       // the advance of every glyph
};

}  // namespace

std::optional<FontFile> FindCp437Font() {
  if (!FcInit()) return std::nullopt;
  Pattern wanted(FcPatternCreate());
  FcPatternAddString(wanted.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans Mono"));
  FcPatternAddString(wanted.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("monospace"));
  FcPatternAddInteger(wanted.get(), FC_SPACING, FC_MONO);
  FcConfigSubstitute(nullptr, wanted.get(), FcMatchPattern);
  FcDefaultSubstitute(wanted.get());
  FcResult result;
  FontSet fonts(FcFontSort(nullptr, wanted.get(), FcFalse, nullptr, &result));
  if (!fonts) return std::nullopt;
  const CharSet needed = Cp437CharSet();
  for (int i = 0; i < fonts->nfont; ++i) {
    FcPattern* font = fonts->fonts[i];
    int spacing = 0, index = 0;
    FcBool outline = FcFalse;
    FcCharSet* chars = nullptr;
    FcChar8* file = nullptr;
    if (FcPatternGetInteger(font, FC_SPACING, 0, &spacing) != FcResultMatch || spacing != FC_MONO) continue;
    if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) continue;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch) continue;
    if (FcCharSetSubtractCount(needed.get(), chars) != 0) continue;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    return FontFile{reinterpret_cast<const char*>(file), index};
  }
  return std::nullopt;
}

struct PdfDocument::State {
  State(int fd, const Sheet& sheet, const FontFile& font, const std::string& producer) : out(fd, producer) {
    surface.reset(cairo_pdf_surface_create_for_stream(Output::Write, &out, sheet.width, sheet.height));
    check(cairo_surface_status(surface.get()));
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, producer.c_str());
    cr.reset(cairo_create(surface.get()));

    Pattern pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FILE, reinterpret_cast<const FcChar8*>(font.path.c_str()));
    FcPatternAddInteger(pattern.get(), FC_INDEX, font.index);
    face.reset(cairo_ft_font_face_create_for_pattern(pattern.get()));
    check(cairo_font_face_status(face.get()));
    cairo_set_font_face(cr.get(), face.get());
    // Glyph positions and sizes as designed, not fitted to a device grid.
    FontOptions options(cairo_font_options_create());
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr.get(), options.get());
    renderer.emplace(cr.get(), sheet);
  }

  // A failed write of the file is told by its errno.
  void check(cairo_status_t status) {
    if (status == CAIRO_STATUS_WRITE_ERROR && out.error() != 0)
      throw std::system_error(out.error(), std::generic_category());
    Check(status);
  }

  Output out;
  Surface surface;
  Context cr;
  FontFace face;
  std::optional<Renderer> renderer;
};

PdfDocument::PdfDocument(int fd, const Sheet& sheet, const FontFile& font, const std::string& producer)
    : state_(std::make_unique<State>(fd, sheet, font, producer)) {}

PdfDocument::~PdfDocument() = default;

void PdfDocument::setTitle(const std::string& title) {
  cairo_pdf_surface_set_metadata(state_->surface.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
}

void PdfDocument::setCreationDate(const std::string& date) {
  cairo_pdf_surface_set_metadata(state_->surface.get(), CAIRO_PDF_METADATA_CREATE_DATE, date.c_str());
}

void PdfDocument::page(const PrintedPage& page) {
  state_->renderer->page(page);
  state_->check(cairo_status(state_->cr.get()));
}

void PdfDocument::finish() {
  State& s = *state_;
  s.check(cairo_status(s.cr.get()));
  s.renderer.reset();
  s.cr.reset();
  cairo_surface_finish(s.surface.get());
  s.check(cairo_surface_status(s.surface.get()));
  if (!s.out.close()) throw std::system_error(s.out.error(), std::generic_category());
}

}  // namespace zebri::pdf
