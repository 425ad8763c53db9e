// The .xlsx reader: the archive's parts located through their relations, the shared strings
// kept, the worksheet's XML parsed a buffer at a time and suspended after every row.
#include "batch/xlsx_read.h"

#include <expat.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>

#include <fmt/format.h>

namespace zebri::batch {

namespace {

// Names are taken without their namespace prefix ("x:row" is a row); the namespaces themselves
// are not resolved, which costs expat much of its speed.
constexpr char kPrefixEnd = ':';
// The size is handed to expat as an int, so it must fit one.
constexpr std::size_t kReadSize = std::size_t{1} << 16;
// The element that would be the 65th open level fails the part.
constexpr int kMaxDepth = 64;
// The last row number a worksheet can have, 2 to the power of 20.
constexpr long kMaxRowNumber = 1048576;

// The result points into expat's own string and holds just for the handler call; a name without a
// prefix comes back whole.
std::string_view LocalName(const XML_Char* name) {
  const std::string_view s(name);
  const std::size_t sep = s.rfind(kPrefixEnd);
  return sep == std::string_view::npos ? s : s.substr(sep + 1);
}

// An attribute by local name; with a prefix only (r:id) or only without one.
const char* Attribute(const XML_Char** attrs, std::string_view local, bool namespaced = false) {
  // Expat passes names and values in turn with a null at the end, hence steps of two. The value
  // returned belongs to expat, so a handler must copy what it wants to keep.
  for (; *attrs; attrs += 2) {
    const std::string_view s(attrs[0]);
    if ((s.find(kPrefixEnd) != std::string_view::npos) == namespaced && LocalName(attrs[0]) == local)
      return attrs[1];
  }
  return nullptr;
}

// A larger unit is used only when it divides evenly, so a limit is never shown rounded: 1048576 is
// "1 MiB", 1572864 stays "1572864 bytes", and one and a half GiB reads "1536 MiB".
std::string Size(std::uint64_t bytes) {
  if (bytes >= (std::uint64_t{1} << 30) && bytes % (std::uint64_t{1} << 30) == 0)
    return fmt::format("{} GiB", bytes >> 30);
  if (bytes >= (std::uint64_t{1} << 20) && bytes % (std::uint64_t{1} << 20) == 0)
    return fmt::format("{} MiB", bytes >> 20);
  return fmt::format("{} bytes", bytes);
}

// The part a handler sees: elements by local name and their text. A handler that finds a fault
// calls fail(); one that has a result to hand out calls suspend().
struct XmlPart {
  virtual ~XmlPart() = default;
  virtual void start(std::string_view name, const XML_Char** attrs) = 0;
  virtual void end(std::string_view name) = 0;
  virtual void text(std::string_view) {}

  // The first fault wins. A non-resumable stop makes the parse call return an error, and
  // XmlStream::run() then reports this message. A set error also silences the callbacks below,
  // since expat may deliver a few more events after a stop.
  void fail(std::string message) {
    if (error.empty()) error = std::move(message);
    XML_StopParser(parser, XML_FALSE);
  }
  // A resumable stop: expat keeps its place in the buffer, and the next run() goes on from there.
  void suspend() { XML_StopParser(parser, XML_TRUE); }

  // Set by the XmlStream's constructor and freed by its destructor; fail() and suspend() need it.
  XML_Parser parser = nullptr;
  std::string error;
  int depth = 0;
};

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attrs) {
  auto* part = static_cast<XmlPart*>(data);
  if (!part->error.empty()) return;
  if (++part->depth > kMaxDepth) {
    part->fail(fmt::format("elements nested deeper than {}", kMaxDepth));
    return;
  }
  part->start(LocalName(name), attrs);
}

void XMLCALL OnEnd(void* data, const XML_Char* name) {
  auto* part = static_cast<XmlPart*>(data);
  --part->depth;
  if (part->error.empty()) part->end(LocalName(name));
}

// The text has no terminating null and may come in several pieces, even within one value, so
// handlers append and interpret it only at the end tag.
void XMLCALL OnText(void* data, const XML_Char* s, int len) {
  auto* part = static_cast<XmlPart*>(data);
  if (part->error.empty()) part->text(std::string_view(s, static_cast<std::size_t>(len)));
}

// Stopping at the declaration keeps a part from defining entities that expat would then expand.
void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  static_cast<XmlPart*>(data)->fail("a document type declaration (a workbook has none)");
}

// One part of the archive streamed through expat into its handler, in buffers of kReadSize,
// never more than `cap` bytes of it and no token longer than maxMarkup.
class XmlStream {
 public:
  // The part is held by reference and must outlive the stream, because the parser calls into it.
  XmlStream(XmlPart& part, const std::string& name, std::uint64_t cap, std::size_t maxMarkup)
      : part_(part), name_(Shown(name)), cap_(cap), maxMarkup_(maxMarkup) {
    parser_ = XML_ParserCreate(nullptr);
    part_.parser = parser_;
    XML_SetUserData(parser_, &part_);
    XML_SetElementHandler(parser_, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser_, OnText);
    XML_SetStartDoctypeDeclHandler(parser_, OnDoctype);
  }
  // The entry must be closed while its archive is still open, so a stream has to go before the
  // archive does.
  ~XmlStream() {
    if (file_) zip_fclose(file_);
    if (parser_) XML_ParserFree(parser_);
  }
  // A copy would close the entry and free the parser twice.
  XmlStream(const XmlStream&) = delete;
  XmlStream& operator=(const XmlStream&) = delete;

  // Opens the entry; false with the reason.
  bool open(zip_t* archive, zip_uint64_t index, std::string& error) {
    // The constructor cannot report that no parser could be made, so it is told here.
    if (!parser_) {
      error = "out of memory";
      return false;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    // A stated size beyond the cap is refused before anything is inflated.
    if (zip_stat_index(archive, index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && st.size > cap_) {
      error = TooLarge();
      return false;
    }
    // zip_stat_init clears valid, so a failed query counts as an unknown size and run() then
    // checks against the cap alone.
    sized_ = (st.valid & ZIP_STAT_SIZE) != 0;
    size_ = sized_ ? st.size : 0;
    file_ = zip_fopen_index(archive, index, 0);
    if (!file_) {
      error = fmt::format("{}: {}", name_, zip_strerror(archive));
      return false;
    }
    return true;
  }

  // Parses on until the handler suspends or the part ends (true; done() tells which) or a
  // fault (false, with the reason).
  bool run(std::string& error) {
    for (;;) {
      XML_Status status;
      // A suspended parser still has unparsed bytes of the last buffer, so it is resumed before
      // more is read. A buffer holding 300 rows is suspended 300 times before the next zip_fread.
      if (suspended_) {
        status = XML_ResumeParser(parser_);
      } else if (final_) {
        // Reached once the closing parse call has succeeded and no suspension is pending, so a row
        // found in the last bytes is handed out first.
        done_ = true;
        return true;
      } else {
        // Reading straight into expat's buffer saves a copy; null means no memory.
        void* buffer = XML_GetBuffer(parser_, static_cast<int>(kReadSize));
        if (!buffer) {
          error = fmt::format("{}: out of memory", name_);
          return false;
        }
        const zip_int64_t got = zip_fread(file_, buffer, kReadSize);
        if (got < 0) {
          error = fmt::format("{}: {}", name_, zip_file_strerror(file_));
          return false;
        }
        // What is counted is the inflated bytes themselves, as the stated size may be absent or
        // untrue.
        read_ += static_cast<std::uint64_t>(got);
        if (read_ > cap_) {
          error = TooLarge();
          return false;
        }
        if (sized_ && read_ > size_) {
          error = fmt::format("{} inflates to more than its {} bytes (a zip bomb?)", name_, size_);
          return false;
        }
        // Zero bytes mean the end of the entry. The empty last call tells expat so, which lets it
        // report a document that breaks off.
        final_ = got == 0;
        status = XML_ParseBuffer(parser_, static_cast<int>(got), final_ ? XML_TRUE : XML_FALSE);
      }
      suspended_ = status == XML_STATUS_SUSPENDED;
      if (suspended_) return true;
      if (status == XML_STATUS_ERROR) {
        // A stop by fail() also arrives as a parse error; the handler's own message says more than
        // expat's.
        if (!part_.error.empty()) {
          error = fmt::format("{}: {}", name_, part_.error);
        } else {
          // Expat counts columns from 0 but lines from 1, hence the one added to the column.
          error = fmt::format("{}: not well-formed XML at line {}, column {} ({})", name_,
                              XML_GetCurrentLineNumber(parser_), XML_GetCurrentColumnNumber(parser_) + 1,
                              XML_ErrorString(XML_GetErrorCode(parser_)));
        }
        return false;
      }
      // What expat holds back is an unfinished token: a tag, comment or name without end.
      const XML_Index parsed = XML_GetCurrentByteIndex(parser_);
      // With 196608 bytes read and a tag begun at byte 1000, 195608 bytes are held back, and that
      // is what the limit is compared with. A negative index means expat knows no position.
      if (!final_ && parsed >= 0 && read_ - static_cast<std::uint64_t>(parsed) > maxMarkup_) {
        error = fmt::format("{}: a tag or comment longer than {}", name_, Size(maxMarkup_));
        return false;
      }
    }
  }

  bool done() const { return done_; }
  std::uint64_t read() const { return read_; }
  std::uint64_t size() const { return size_; }

 private:
  std::string TooLarge() const {
    return fmt::format("{} is larger than {} uncompressed (a zip bomb?)", name_, Size(cap_));
  }

  XmlPart& part_;
  std::string name_;
  std::uint64_t cap_;
  std::size_t maxMarkup_;
  XML_Parser parser_ = nullptr;
  zip_file_t* file_ = nullptr;
  std::uint64_t read_ = 0;
  std::uint64_t size_ = 0;
  // The archive states a size for the entry, so size_ means something.
  bool sized_ = false;
  // Expat holds input that has to be resumed before the next read.
  bool suspended_ = false;
  // The empty closing buffer has been given to the parser.
  bool final_ = false;
  bool done_ = false;
};

// A text as the sheet means it: _xHHHH_ stands for the character HHHH (how a control character
// is written in a sheet).
void UnescapeText(std::string& s, std::size_t from = 0) {
  // A text without "_x" returns here uncopied. Text before from is left as it is, which lets the
  // shared strings convert just their newest item.
  std::size_t at = s.find("_x", from);
  if (at == std::string::npos) return;
  std::string out = s.substr(0, at);
  auto hex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  while (at < s.size()) {
    // The length test comes before the indexed characters, so a sequence cut off at the end is
    // copied as plain text. In "a_x000D_b" the match at 1 gives character 13 and the loop goes on
    // at 8, with the b.
    if (s.compare(at, 2, "_x") == 0 && at + 6 < s.size() && hex(s[at + 2]) && hex(s[at + 3]) &&
        hex(s[at + 4]) && hex(s[at + 5]) && s[at + 6] == '_') {
      const unsigned cp = static_cast<unsigned>(std::stoul(s.substr(at + 2, 4), nullptr, 16));
      // Four hex digits reach FFFF at most, so three UTF-8 bytes are enough: 20AC becomes E2 82
      // AC.
      if (cp < 0x80) {
        out += static_cast<char>(cp);
      } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
      } else {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
      }
      // The scan goes on behind the sequence and does not look at its own output again, so
      // "_x005F_x000D_" becomes the literal text "_x000D_".
      at += 7;
    } else {
      out += s[at++];
    }
  }
  s.swap(out);
}

// _rels/*.rels: the relations of a part, by id.
struct Relations : XmlPart {
  struct Target {
    std::string type, target;
  };
  std::map<std::string, Target> byId;
  // The ids in the order of the file, which the map loses by sorting; ofType() needs it to find
  // the first match.
  std::vector<std::string> order;

  void start(std::string_view name, const XML_Char** attrs) override {
    if (name != "Relationship") return;
    const char* id = Attribute(attrs, "Id");
    const char* type = Attribute(attrs, "Type");
    const char* target = Attribute(attrs, "Target");
    // Of several relations with the same id the first one stays.
    if (!id || !type || !target || byId.count(id)) return;
    if (byId.size() >= 100000) {
      fail("more than 100000 relations");
      return;
    }
    byId[id] = {type, target};
    order.emplace_back(id);
  }
  void end(std::string_view) override {}

  // The target of the first relation of a type ending in typeEnd.
  const Target* ofType(std::string_view typeEnd) const {
    for (const std::string& id : order) {
      const Target& t = byId.at(id);
      // Types are long URIs whose front differs between flavours of the format, so only the end is
      // compared. The slash in typeEnd keeps "/worksheet" from matching a longer last word.
      if (t.type.size() >= typeEnd.size() &&
          t.type.compare(t.type.size() - typeEnd.size(), typeEnd.size(), typeEnd) == 0)
        return &t;
    }
    return nullptr;
  }
};

// xl/workbook.xml: the sheets in their order.
struct Workbook : XmlPart {
  struct Sheet {
    // relation is the id under which the workbook's Relations know the sheet's part.
    std::string name, relation;
    bool hidden = false;
  };
  std::vector<Sheet> sheets;

  bool date1904 = false;

  void start(std::string_view name, const XML_Char** attrs) override {
    if (name == "workbookPr") {
      const char* d = Attribute(attrs, "date1904");
      date1904 = d && (std::string_view(d) == "1" || std::string_view(d) == "true");
      return;
    }
    if (name != "sheet") return;
    const char* sheetName = Attribute(attrs, "name");
    // The relation id is the one with a prefix, as in r:id; an id without a prefix does not count.
    const char* relation = Attribute(attrs, "id", true);
    const char* state = Attribute(attrs, "state");
    if (!sheetName || !relation) return;
    if (sheets.size() >= 100000) {
      fail("more than 100000 sheets");
      return;
    }
    // A missing state means visible; any other word than "visible", so also "veryHidden", counts
    // as hidden.
    sheets.push_back({sheetName, relation, state && std::string_view(state) != "visible"});
  }
  void end(std::string_view) override {}
};

// A number format that shows a date: the built-in ones of dates and times, or a code with a
// day, month or year in it outside quotes, brackets and escapes.
bool IsDateFormat(int id, std::string_view code) {
  if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47)) return true;
  // Ids below 164 are kept for built-in formats, so their code is not looked at.
  if (id < 164) return false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '"') {
      // Quoted text is literal: the letters of a unit in quotes make no date. A quote that is
      // never closed ends the search without one.
      i = code.find('"', i + 1);
      if (i == std::string_view::npos) return false;
    } else if (c == '[') {
      // Brackets hold colours and conditions; without the skip the d of [Red] would turn
      // "[Red]0.00" into a date format.
      i = code.find(']', i + 1);
      if (i == std::string_view::npos) return false;
    } else if (c == '\\' || c == '_' || c == '*') {
      // The character after a backslash, an underscore or a star is a literal, a width or a
      // filler, so it is passed over too.
      ++i;
    } else if (c == 'd' || c == 'D' || c == 'm' || c == 'M' || c == 'y' || c == 'Y' || c == 'j' || c == 'J' ||
               c == 't' || c == 'T') {
      return true;
    }
  }
  return false;
}

// xl/styles.xml: which cell styles show a date.
struct Styles : XmlPart {
  std::map<int, bool> dateFormats;  // custom formats by id
  std::vector<bool> dates;          // per cell style
  // xf elements also stand in other lists of the part, but a cell's style number counts those of
  // cellXfs alone.
  bool inCellStyles = false;

  void start(std::string_view name, const XML_Char** attrs) override {
    if (name == "numFmt") {
      const char* id = Attribute(attrs, "numFmtId");
      const char* code = Attribute(attrs, "formatCode");
      if (id && code && dateFormats.size() < 100000)
        dateFormats[std::atoi(id)] = IsDateFormat(std::atoi(id), code);
    } else if (name == "cellXfs") {
      inCellStyles = true;
    } else if (name == "xf" && inCellStyles) {
      if (dates.size() >= 1000000) {
        fail("more than 1000000 cell styles");
        return;
      }
      const char* id = Attribute(attrs, "numFmtId");
      const int n = id ? std::atoi(id) : 0;
      const auto custom = dateFormats.find(n);
      // Exactly one entry per xf, also without a number format, keeps the index equal to the
      // cell's style number. Without a custom code only the built-in ids can make a date.
      dates.push_back(custom != dateFormats.end() ? custom->second : IsDateFormat(n, ""));
    }
  }
  void end(std::string_view name) override {
    if (name == "cellXfs") inCellStyles = false;
  }
};

// The date of a serial day number as YYYY-MM-DD (with the time of day when it has one); empty
// outside the years 1900 to 9999.
std::string DateText(double serial, bool date1904) {
  // An empty result makes endCell() keep the plain number.
  if (!std::isfinite(serial) || serial < 0 || serial > 2958466) return {};
  double day = std::floor(serial);
  long seconds = std::lround((serial - day) * 86400);
  // Rounding to whole seconds can fill the day: 1.999999 leaves 86399.9 seconds, which round to
  // 86400 and become midnight of day 2.
  if (seconds == 86400) {
    day += 1;
    seconds = 0;
  }
  // Days from 1970-01-01; the 1900 system counts a 29 February 1900 that never was.
  long days = static_cast<long>(day) - (date1904 ? 24107 : 25569);
  // Before that extra day the serials lie one short: 1 gives -25568, and with the one added
  // -25567, which is 1900-01-01.
  if (!date1904 && day < 61) days += 1;
  // Civil date of a day count (Howard Hinnant's algorithm).
  days += 719468;
  // Eras of 400 years have 146097 days, and years start in March so that a leap day comes last.
  // Serial 45292 is day 19723, or 739191 after the shift: era 5, day 8706 of it, year 23, day 306
  // of the year, mp 10, so day 1 of month 1, and the year moves up to 2024.
  const long era = (days >= 0 ? days : days - 146096) / 146097;
  const long doe = days - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const long d = doy - (153 * mp + 2) / 5 + 1;
  const long m = mp < 10 ? mp + 3 : mp - 9;
  const long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  std::string text = fmt::format("{:04}-{:02}-{:02}", y, m, d);
  // A whole day is shown without a time.
  if (seconds != 0)
    text += fmt::format(" {:02}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

// xl/sharedStrings.xml: every string item's text (its runs joined, phonetic runs left out).
struct SharedStrings : XmlPart {
  const XlsxLimits& limits;
  std::string texts;
  // The strings lie back to back without separators: "ab", "" and "c" give the text "abc" and the
  // ends 2, 2, 3.
  std::vector<std::uint32_t> ends;  // end of each string in texts (at most 4 GiB of them)
  int inItem = 0;
  int inPhonetic = 0;
  bool inText = false;

  explicit SharedStrings(const XlsxLimits& l) : limits(l) {}

  // The index must be below ends.size(); the caller checks it. The view points into texts, so it
  // holds while no more strings are added.
  std::string_view at(std::size_t i) const {
    const std::size_t from = i == 0 ? 0 : ends[i - 1];
    return std::string_view(texts).substr(from, ends[i] - from);
  }

  void start(std::string_view name, const XML_Char**) override {
    if (name == "si") {
      ++inItem;
    } else if (name == "rPh") {
      ++inPhonetic;
    } else if (name == "t") {
      // A t counts inside an item and outside phonetic runs; several of them in one item are
      // joined by text() appending.
      inText = inItem > 0 && inPhonetic == 0;
    }
  }
  void end(std::string_view name) override {
    if (name == "si" && inItem > 0) {
      --inItem;
      // An item without text still gets its end, because cells name strings by their position in
      // the list.
      if (ends.size() >= limits.maxSharedStrings) {
        fail(fmt::format("more than {} shared strings", limits.maxSharedStrings));
        return;
      }
      // Done once the item is complete, since an escape may be split between pieces of text. Seven
      // bytes become at most three, so the text cannot grow past its limit here.
      UnescapeText(texts, ends.empty() ? 0 : ends.back());
      ends.push_back(static_cast<std::uint32_t>(texts.size()));
    } else if (name == "rPh" && inPhonetic > 0) {
      --inPhonetic;
    } else if (name == "t") {
      inText = false;
    }
  }
  void text(std::string_view s) override {
    if (!inText) return;
    // Tested before appending, so the store stays within its limit.
    if (texts.size() + s.size() > limits.maxSharedStringBytes) {
      fail(fmt::format("shared strings of more than {} of text", Size(limits.maxSharedStringBytes)));
      return;
    }
    texts.append(s);
  }
};

// Gives the column counted from 1, -1 when no letter leads, or a number beyond the last column
// when the letters do not end in a digit or the text's end. "AB3" is 1 * 26 + 2 = 28.
int ColumnOfReference(std::string_view ref) {
  int column = 0;
  std::size_t i = 0;
  // Four letters settle it: AAAA is 18279, past XFD with its 16384, and the sum stays far from
  // overflowing.
  for (; i < ref.size() && i < 4; ++i) {
    const char c = ref[i];
    if (c >= 'A' && c <= 'Z') column = column * 26 + (c - 'A' + 1);
    else if (c >= 'a' && c <= 'z') column = column * 26 + (c - 'a' + 1);
    else break;
  }
  if (i == 0) return -1;
  if (i < ref.size() && !(ref[i] >= '0' && ref[i] <= '9')) return kXlsxMaxColumns + 1;  // 4 letters or more
  return column;
}

// The whole text must be the number: "12a", " 12" and "+12" fail. A minus sign passes, so callers
// check the range themselves.
bool ParseWhole(std::string_view s, long& out) {
  const auto res = std::from_chars(s.data(), s.data() + s.size(), out);
  return res.ec == std::errc() && res.ptr == s.data() + s.size();
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\n' || s.front() == '\r' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

namespace {

// A plain decimal of at most 15 significant digits is the value as typed: only its leading
// and trailing zeros go.
bool PlainNumberText(std::string_view v, std::string& out) {
  // Working on the characters keeps the value clear of binary rounding: "-007.50" splits into 7
  // and 5 and comes out as "-7.5".
  const bool negative = !v.empty() && v.front() == '-';
  std::size_t i = negative ? 1 : 0;
  const std::size_t intFrom = i;
  while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
  std::string_view integer = v.substr(intFrom, i - intFrom), fraction;
  if (i < v.size() && v[i] == '.') {
    const std::size_t fracFrom = ++i;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
    fraction = v.substr(fracFrom, i - fracFrom);
  }
  // Whatever is left over, such as an exponent or a plus sign, sends the value to the
  // floating-point path in NumberText(); so does a text without digits.
  if (i != v.size() || (integer.empty() && fraction.empty())) return false;
  while (!integer.empty() && integer.front() == '0') integer.remove_prefix(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  std::size_t significant = integer.size() + fraction.size();
  // Zeros right after the point are no significant digits when nothing stands before it: 0.00123
  // has 5 - 2 = 3. The min covers an empty fraction, where the search finds nothing.
  if (integer.empty()) significant -= std::min(fraction.size(), fraction.find_first_not_of('0'));
  if (significant > 15) return false;
  out.clear();
  // Zero loses its sign and its decimals: "-0.00" becomes "0".
  if (integer.empty() && fraction.empty()) {
    out += '0';
    return true;
  }
  if (negative) out += '-';
  if (integer.empty()) out += '0';
  else out += integer;
  if (!fraction.empty()) {
    out += '.';
    out += fraction;
  }
  return true;
}

// The text of a number's value, false when it is none.
bool NumberText(std::string_view value, std::string& out) {
  const std::string_view v = Trimmed(value);
  if (PlainNumberText(v, out)) return true;
  double d = 0;
  const char* from = v.data();
  // from_chars takes no plus sign, so it is stepped over.
  if (!v.empty() && v.front() == '+') ++from;
  const auto res = std::from_chars(from, v.data() + v.size(), d);
  // from_chars also reads words such as "inf" and "nan"; isfinite turns them away.
  if (v.empty() || res.ec != std::errc() || res.ptr != v.data() + v.size() || !std::isfinite(d)) return false;
  // Fifteen significant digits, as a spreadsheet shows and keeps what was typed.
  const std::string e = fmt::format("{:.14e}", std::fabs(d));
  std::string digits;
  // The digits are the one before the point and the 14 behind it. 0.30000000000000004 prints as
  // 3.00000000000000e-01, so after its zeros are stripped the digit 3 and exponent -1 remain,
  // which give "0.3".
  digits += e[0];
  digits.append(e, 2, 14);
  const int exponent = std::atoi(e.c_str() + e.find('e') + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  out.clear();
  // Values below 1e-15 in size are written as zero, without a sign.
  if (digits == "0" || exponent < -15) {
    out += '0';
    return true;
  }
  if (d < 0) out += '-';
  if (exponent < 0) {
    out += "0.";
    // The exponent gives the zeros after the point: 1.2e-3 has two of them and becomes "0.0012".
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
    return true;
  }
  const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
  // Fewer digits than integer places are filled up with zeros, so 1.5e20 is 15 and 19 zeros;
  // otherwise the point goes in between, as 12345 with exponent 2 gives "123.45".
  if (digits.size() <= integerDigits) {
    out += digits;
    out.append(integerDigits - digits.size(), '0');
  } else {
    out.append(digits, 0, integerDigits);
    out += '.';
    out.append(digits, integerDigits, std::string::npos);
  }
  return true;
}

}  // namespace

// A value that is no number comes back unchanged.
std::string XlsxNumberText(std::string_view value) {
  std::string out;
  return NumberText(value, out) ? out : std::string(value);
}

// The worksheet: rows of cells, each handed out on its own.
struct XlsxReader::Parse : XmlPart {
  const XlsxLimits& limits;
  zip_t* archive = nullptr;
  // Null when the workbook names no shared strings.
  std::unique_ptr<SharedStrings> strings;
  std::vector<bool> dateStyles;  // per cell style: it shows a date
  bool date1904 = false;
  std::unique_ptr<XmlStream> stream;

  XlsxRow row;  // being filled
  // The row is complete and waits for next() to take it.
  bool ready = false;
  long lastRow = 0;
  int column = -1;  // of the last cell
  // Bytes of the texts stored for this row so far, counted after conversion.
  std::size_t rowBytes = 0;
  // Some cell of the row has a text that is not empty; without one the row is not handed out.
  bool hasValue = false;
  // The cell being read.
  bool inRow = false, inCell = false, inValue = false, inInline = false, inInlineText = false;
  int inPhonetic = 0;
  std::string type, reference, value;
  long style = 0;

  explicit Parse(const XlsxLimits& l) : limits(l) {}
  ~Parse() override {
    // The stream has an entry of the archive open, so it goes first. The archive was only read, so
    // it is discarded rather than written.
    stream.reset();
    if (archive) zip_discard(archive);
  }

  // An element counts only inside its proper parent: c in a row, the rest in a c. Values elsewhere
  // in the sheet's XML are thereby passed over.
  void start(std::string_view name, const XML_Char** attrs) override {
    if (name == "row") {
      startRow(Attribute(attrs, "r"));
    } else if (!inRow) {
      return;
    } else if (name == "c") {
      startCell(Attribute(attrs, "r"), Attribute(attrs, "t"), Attribute(attrs, "s"));
    } else if (!inCell) {
      return;
    } else if (name == "v") {
      inValue = true;
    } else if (name == "is") {
      inInline = true;
    } else if (name == "rPh") {
      ++inPhonetic;
    } else if (name == "t") {
      inInlineText = inInline && inPhonetic == 0;
    }
  }

  void end(std::string_view name) override {
    if (name == "row" && inRow) {
      endRow();
    } else if (name == "c" && inCell) {
      endCell();
    } else if (name == "v") {
      inValue = false;
    } else if (name == "is") {
      inInline = false;
    } else if (name == "rPh" && inPhonetic > 0) {
      --inPhonetic;
    } else if (name == "t") {
      inInlineText = false;
    }
  }

  void text(std::string_view s) override {
    if (!(inValue || inInlineText)) return;
    // An overlong value spoils its row, not the sheet: the flag is set, the rest is dropped and
    // parsing goes on.
    if (value.size() + s.size() > limits.maxRowBytes) {
      row.tooLong = true;
      return;
    }
    value.append(s);
  }

  void startRow(const char* r) {
    // A row without a number follows the one before it.
    long number = lastRow + 1;
    if (r && (!ParseWhole(r, number) || number < 1 || number > kMaxRowNumber)) {
      fail(fmt::format("row number \"{}\" is not one of 1 to {}", Shown(r), kMaxRowNumber));
      return;
    }
    if (number > kMaxRowNumber) {
      fail(fmt::format("more than {} rows", kMaxRowNumber));
      return;
    }
    // Numbers may leave gaps but must rise: after row 3, row 7 is fine and another row 3 fails.
    // Line numbers given out therefore never repeat.
    if (number <= lastRow) {
      fail(fmt::format("row {} follows row {}", number, lastRow));
      return;
    }
    lastRow = number;
    inRow = true;
    row.line = number;
    row.tooLong = false;
    row.cells.clear();
    column = -1;
    rowBytes = 0;
    hasValue = false;
  }

  void startCell(const char* r, const char* t, const char* s) {
    // A cell without a reference stands right of the one before; column is -1 at the start of a
    // row, so the first lands in column 0.
    int c = column + 1;
    if (r) {
      const int n = ColumnOfReference(r);
      if (n < 0) {
        fail(fmt::format("row {}: \"{}\" is no cell reference", row.line, Shown(r)));
        return;
      }
      // From counting at 1 to counting at 0: "C5" gives 3 and is stored at 2.
      c = n - 1;
    }
    if (c >= kXlsxMaxColumns) {
      fail(fmt::format("row {}: a cell beyond column XFD (a sheet has at most {} columns)", row.line,
                       kXlsxMaxColumns));
      return;
    }
    column = c;
    inCell = true;
    // Copied, because expat's attributes are gone when endCell() runs.
    type = t ? t : "";
    style = s ? std::atol(s) : 0;
    reference = r ? r : "";
    value.clear();
  }

  void endCell() {
    inCell = inValue = inInline = inInlineText = false;
    inPhonetic = 0;
    // The row is given up already, so its remaining cells are not worth converting.
    if (row.tooLong) return;
    FieldValue v;
    if (type == "s") {
      long index = -1;
      // A cell without a value is left out; if a later cell follows, the gap is filled with an
      // empty one.
      if (value.empty()) return;
      // at() does not check its index, so a negative or too large one, or a workbook without
      // shared strings, must fail here.
      if (!ParseWhole(Trimmed(value), index) || index < 0 || !strings ||
          static_cast<std::size_t>(index) >= strings->ends.size()) {
        fail(fmt::format("row {}: shared string \"{}\" does not exist ({} in the workbook)", row.line,
                         Shown(value), strings ? strings->ends.size() : 0));
        return;
      }
      v.kind = ValueKind::Text;
      // The text was unescaped when the strings were read; a second pass would change literal
      // sequences.
      v.text = strings->at(static_cast<std::size_t>(index));
    } else if (type == "inlineStr" || type == "str" || type == "e" || type == "d") {
      // Formula texts, error values and dates given as text all pass through as they stand.
      v.kind = ValueKind::Text;
      v.text = value;
      UnescapeText(v.text);
    } else if (type == "b") {
      if (value.empty()) return;
      v.kind = ValueKind::Bool;
      v.text = Trimmed(value) == "1" || Trimmed(value) == "true" ? "true" : "false";
    } else {
      if (Trimmed(value).empty()) return;
      // What claims to be a number but is none is kept as text, so that the row's check can judge
      // it.
      v.kind = NumberText(value, v.text) ? ValueKind::Number : ValueKind::Text;
      if (v.kind == ValueKind::Text) v.text = value;
      // A date is written as the sheet shows it, not as its day number.
      if (v.kind == ValueKind::Number && style > 0 && static_cast<std::size_t>(style) < dateStyles.size() &&
          dateStyles[static_cast<std::size_t>(style)]) {
        // Serial 45292 in a date style becomes the text 2024-01-01. A serial without a date stays
        // a number.
        const std::string date = DateText(std::strtod(v.text.c_str(), nullptr), date1904);
        if (!date.empty()) {
          v.kind = ValueKind::Text;
          v.text = date;
        }
      }
    }
    // Counted per use: a long shared string named by many cells adds up each time, so a small
    // sheet cannot build a huge row.
    rowBytes += v.text.size();
    if (rowBytes > limits.maxRowBytes) {
      row.tooLong = true;
      return;
    }
    const auto c = static_cast<std::size_t>(column);
    // Columns skipped in the XML become empty cells: after A, a cell in D makes four. A cell that
    // goes back to an earlier column replaces what stood there without shrinking the row.
    if (row.cells.size() <= c) row.cells.resize(c + 1);
    hasValue = hasValue || !v.text.empty();
    row.cells[c] = std::move(v);
  }

  void endRow() {
    inRow = inCell = false;
    // An overlong row is still handed out, without cells but with its line, so the caller can
    // report it.
    if (row.tooLong) {
      row.cells.clear();
      ready = true;
      suspend();
      return;
    }
    // Cells that end the row without a value are no cells.
    std::size_t n = row.cells.size();
    while (n > 0 && row.cells[n - 1].text.empty()) --n;
    row.cells.resize(n);
    // An empty row does not suspend the parser, so run() goes straight on to the next one; its
    // number still counts as used.
    if (!hasValue) return;
    ready = true;
    suspend();
  }
};

XlsxReader::XlsxReader(const XlsxLimits& limits) : limits_(limits) {}

// Defined here because destroying the parse state needs the complete Parse.
XlsxReader::~XlsxReader() = default;

bool XlsxReader::open(int fd, std::string_view sheet) {
  struct stat st {};
  // A regular file can be read in place, which spares holding the whole workbook in memory.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // libzip takes over the descriptor it opens and closes it with the archive; the duplicate
    // leaves the caller's own open. If opening fails the duplicate is still ours to close.
    const int own = ::dup(fd);
    int code = 0;
    zip_t* archive = own < 0 ? nullptr : zip_fdopen(own, ZIP_RDONLY, &code);
    if (!archive) {
      if (own >= 0) ::close(own);
      if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS) {
        error_ = "not an .xlsx workbook (no zip archive, or a damaged one)";
      } else {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        error_ = fmt::format("cannot be opened as an .xlsx workbook: {}", zip_error_strerror(&e));
        zip_error_fini(&e);
      }
      return false;
    }
    parse_ = std::make_unique<Parse>(limits_);
    // From here on the archive belongs to the parse state, whose destructor discards it.
    parse_->archive = archive;
    return openArchive(sheet);
  }
  // A pipe: the archive's directory is at its end, so the whole of it is read first.
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // A read broken off by a signal is simply tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error_ = fmt::format("could not be read: {}", std::strerror(errno));
      return false;
    }
    if (got == 0) break;
    if (bytes.size() + static_cast<std::size_t>(got) > limits_.maxPipeInput) {
      error_ = fmt::format("a workbook read from a pipe may have at most {}", Size(limits_.maxPipeInput));
      return false;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return open(std::move(bytes), sheet);
}

bool XlsxReader::open(std::string bytes, std::string_view sheet) {
  // The zip source reads from this buffer without copying it, so the bytes must stay in the reader
  // as long as the archive is open.
  bytes_ = std::move(bytes);
  zip_error_t e;
  zip_error_init(&e);
  zip_source_t* source = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &e);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &e) : nullptr;
  if (!archive) {
    const int code = zip_error_code_zip(&e);
    error_ = code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS
                 ? "not an .xlsx workbook (no zip archive, or a damaged one)"
                 : fmt::format("cannot be opened as an .xlsx workbook: {}", zip_error_strerror(&e));
    // An opened archive owns its source; after a failure it has to be freed here.
    if (source) zip_source_free(source);
    zip_error_fini(&e);
    return false;
  }
  zip_error_fini(&e);
  parse_ = std::make_unique<Parse>(limits_);
  parse_->archive = archive;
  return openArchive(sheet);
}

namespace {

// The part a relation's target names, from the folder of the part that has the relation.
std::string ResolvePart(std::string_view folder, std::string_view target) {
  std::vector<std::string> parts;
  auto add = [&parts](std::string_view path) {
    while (!path.empty()) {
      const std::size_t slash = path.find('/');
      const std::string_view piece = path.substr(0, slash);
      if (piece == "..") {
        // A ".." at the top has nothing to drop, so the path cannot climb out of the archive's
        // root.
        if (!parts.empty()) parts.pop_back();
      } else if (!piece.empty() && piece != ".") {
        parts.emplace_back(piece);
      }
      if (slash == std::string_view::npos) break;
      path.remove_prefix(slash + 1);
    }
  };
  // A target with a leading slash counts from the root; others start at the folder, so
  // "worksheets/a.xml" from "xl" is "xl/worksheets/a.xml".
  if (target.empty() || target.front() != '/') add(folder);
  add(target);
  std::string path;
  for (const std::string& p : parts) path += (path.empty() ? "" : "/") + p;
  return path;
}

std::string FolderOf(std::string_view part) {
  const std::size_t slash = part.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash));
}

// The relations lie in a folder beside the part: "xl/workbook.xml" has
// "xl/_rels/workbook.xml.rels".
std::string RelationsOf(std::string_view part) {
  const std::size_t slash = part.rfind('/');
  const std::string_view folder = slash == std::string_view::npos ? "" : part.substr(0, slash + 1);
  const std::string_view file = slash == std::string_view::npos ? part : part.substr(slash + 1);
  return fmt::format("{}_rels/{}.rels", folder, file);
}

// An entry by name, in any case when the exact name is missing; -1 when there is none.
zip_int64_t Locate(zip_t* archive, const std::string& name) {
  const zip_int64_t i = zip_name_locate(archive, name.c_str(), 0);
  return i >= 0 ? i : zip_name_locate(archive, name.c_str(), ZIP_FL_NOCASE);
}

// Parses a small part whole; an absent part is no fault when optional.
bool ReadPart(zip_t* archive, const std::string& name, XmlPart& part, std::uint64_t cap,
              std::size_t maxMarkup, bool optional, std::string& error) {
  const zip_int64_t index = Locate(archive, name);
  if (index < 0) {
    if (!optional) error = fmt::format("not an .xlsx workbook ({} is missing)", Shown(name));
    // For an optional part the handler stays as empty as it was, and that counts as success.
    return optional;
  }
  XmlStream stream(part, name, cap, maxMarkup);
  if (!stream.open(archive, static_cast<zip_uint64_t>(index), error)) return false;
  // The handlers read this way do not suspend, so one run() reaches the end or a fault.
  while (!stream.done())
    if (!stream.run(error)) return false;
  return true;
}

}  // namespace

// Goes from the root relations to the workbook, from its relations to the chosen sheet, and loads
// strings and styles before it opens the sheet's stream, because endCell() needs both as soon as
// rows are parsed. No row is parsed yet.
bool XlsxReader::openArchive(std::string_view sheet) {
  zip_t* archive = parse_->archive;
  if (zip_get_num_entries(archive, 0) <= 0) {
    error_ = "not an .xlsx workbook (an empty file or archive)";
    return false;
  }
  Relations root;
  // Without root relations the workbook is looked for under its usual name.
  if (!ReadPart(archive, "_rels/.rels", root, limits_.maxPartXml, limits_.maxMarkup, true, error_))
    return false;
  const Relations::Target* document = root.ofType("/officeDocument");
  const std::string workbookPart = document ? ResolvePart("", document->target) : "xl/workbook.xml";
  Workbook workbook;
  if (!ReadPart(archive, workbookPart, workbook, limits_.maxPartXml, limits_.maxMarkup, false, error_))
    return false;
  Relations relations;
  if (!ReadPart(archive, RelationsOf(workbookPart), relations, limits_.maxPartXml, limits_.maxMarkup, false,
                error_))
    return false;

  const Workbook::Sheet* chosen = nullptr;
  for (const Workbook::Sheet& s : workbook.sheets) {
    // With no name given the first visible sheet is taken; otherwise the exact name goes first, so
    // that two names differing in case stay distinct.
    if (sheet.empty() ? !s.hidden : s.name == sheet) {
      chosen = &s;
      break;
    }
  }
  if (!chosen && !sheet.empty()) {
    for (const Workbook::Sheet& s : workbook.sheets) {
      if (s.name.size() == sheet.size() &&
          std::equal(s.name.begin(), s.name.end(), sheet.begin(), [](char a, char b) {
            // Only A to Z are matched across case; other letters must agree byte for byte.
            return (a >= 'A' && a <= 'Z' ? a + 32 : a) == (b >= 'A' && b <= 'Z' ? b + 32 : b);
          })) {
        chosen = &s;
        break;
      }
    }
  }
  if (!chosen) {
    if (sheet.empty()) {
      error_ = "the workbook has no sheet";
      return false;
    }
    std::string names;
    // At most 20 names, to keep the message readable for large workbooks.
    for (std::size_t i = 0; i < workbook.sheets.size() && i < 20; ++i)
      names += fmt::format("{}\"{}\"", i ? ", " : "", Shown(workbook.sheets[i].name));
    error_ = fmt::format("the workbook has no sheet \"{}\" (its sheets: {})", Shown(sheet), names);
    return false;
  }
  const auto found = relations.byId.find(chosen->relation);
  if (found == relations.byId.end()) {
    error_ = fmt::format("not an .xlsx workbook (sheet \"{}\" has no part)", Shown(chosen->name));
    return false;
  }
  const std::string& type = found->second.type;
  // Chart sheets stand in the same list of sheets, but their relation has another type and their
  // part has no rows.
  if (type.size() < 10 || type.compare(type.size() - 10, 10, "/worksheet") != 0) {
    error_ = fmt::format("sheet \"{}\" is no worksheet (a chart?)", Shown(chosen->name));
    return false;
  }
  // Targets in the workbook's relations count from the workbook's folder, not from that of the
  // relations.
  const std::string sheetPart = ResolvePart(FolderOf(workbookPart), found->second.target);

  if (const Relations::Target* shared = relations.ofType("/sharedStrings")) {
    parse_->strings = std::make_unique<SharedStrings>(limits_);
    if (!ReadPart(archive, ResolvePart(FolderOf(workbookPart), shared->target), *parse_->strings,
                  limits_.maxSharedStringsXml, limits_.maxMarkup, true, error_))
      return false;
  }
  if (const Relations::Target* styles = relations.ofType("/styles")) {
    Styles part;
    if (!ReadPart(archive, ResolvePart(FolderOf(workbookPart), styles->target), part, limits_.maxPartXml,
                  limits_.maxMarkup, true, error_))
      return false;
    parse_->dateStyles = std::move(part.dates);
  }
  parse_->date1904 = workbook.date1904;
  const zip_int64_t index = Locate(archive, sheetPart);
  if (index < 0) {
    error_ = fmt::format("not an .xlsx workbook ({} is missing)", Shown(sheetPart));
    return false;
  }
  // The parse state is the stream's handler and its owner at once, so it must stay at its address
  // while the stream lives.
  parse_->stream = std::make_unique<XmlStream>(*parse_, sheetPart, limits_.maxSheetXml, limits_.maxMarkup);
  if (!parse_->stream->open(archive, static_cast<zip_uint64_t>(index), error_)) return false;
  sheetSize_ = parse_->stream->size();
  return true;
}

bool XlsxReader::next(XlsxRow& row) {
  // False means the end as well as a fault; error_ tells them apart, and once set it keeps further
  // calls from parsing on.
  if (!parse_ || !parse_->stream || !error_.empty()) return false;
  Parse& p = *parse_;
  // run() also returns true at the end of the part with no row ready, so done() is asked before it
  // is run again.
  while (!p.ready) {
    if (p.stream->done()) return false;
    if (!p.stream->run(error_)) return false;
    sheetRead_ = p.stream->read();
  }
  // Cleared before the row is handed out, or the next call would give it again without parsing.
  p.ready = false;
  row.line = p.row.line;
  row.tooLong = p.row.tooLong;
  // The swap hands the caller's old cells back for reuse; startRow() empties them before the next
  // row.
  row.cells.swap(p.row.cells);
  return true;
}

}  // namespace zebri::batch
