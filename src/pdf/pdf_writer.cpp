#include "pdf/pdf_writer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <memory>
#include <stdexcept>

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

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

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
    cairo_set_source_rgb(cr_, 0, 0, 0);
    for (std::size_t n = 0; n < page.lines.size(); ++n) line(page.lines[n], static_cast<int>(n));
    cairo_show_page(cr_);
  }

 private:
  static constexpr double kMeasureSize = 1000;

  double glyphHeight() const { return kLinePitch; }
  double baseline(int line) const { return LineTop(sheet_, line) + topEm_ * glyphHeight() / heightEm_; }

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
  const Sheet& sheet_;
  double heightEm_ = 1;   // height of the box-drawing line, per unit of font size
  double topEm_ = 1;      // its top above the baseline
  double advanceEm_ = 1;  // the advance of every glyph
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

std::string RenderPdf(const std::vector<const Printout*>& printouts, const Sheet& sheet,
                      const FontFile& font) {
  std::string pdf;
  {
    Surface surface(cairo_pdf_surface_create_for_stream(Append, &pdf, sheet.width, sheet.height));
    Check(cairo_surface_status(surface.get()));
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "prn2pdf");
    Context cr(cairo_create(surface.get()));

    Pattern pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FILE, reinterpret_cast<const FcChar8*>(font.path.c_str()));
    FcPatternAddInteger(pattern.get(), FC_INDEX, font.index);
    FontFace face(cairo_ft_font_face_create_for_pattern(pattern.get()));
    Check(cairo_font_face_status(face.get()));
    cairo_set_font_face(cr.get(), face.get());
    // Glyph positions and sizes as designed, not fitted to a device grid.
    FontOptions options(cairo_font_options_create());
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr.get(), options.get());

    Renderer renderer(cr.get(), sheet);
    for (const Printout* printout : printouts) {
      for (const PrintedPage& page : printout->pages) renderer.page(page);
    }
    Check(cairo_status(cr.get()));
    cr.reset();
    cairo_surface_finish(surface.get());
    Check(cairo_surface_status(surface.get()));
  }
  return pdf;
}

}  // namespace zebri::pdf
