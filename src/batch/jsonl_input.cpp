// JSON Lines input: one flat object per line, read on demand; numbers keep their text, so
// that they are checked exactly as CSV cells are.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <simdjson.h>

#include <fmt/format.h>

#include <algorithm>

#include "batch/input.h"
#include "batch/output.h"
#include "text/number_text.h"

namespace zebri::batch {

namespace {

namespace od = simdjson::ondemand;

// The JSON number grammar, which the on-demand reader does not check for a number it hands
// out as text.
bool IsJsonNumber(std::string_view t) {
  std::size_t i = 0;
  const std::size_t n = t.size();
  if (i < n && t[i] == '-') ++i;
  if (i < n && t[i] == '0') {
    ++i;
  } else if (i < n && t[i] >= '1' && t[i] <= '9') {
    while (i < n && IsDigit(t[i])) ++i;
  } else {
    return false;
  }
  if (i < n && t[i] == '.') {
    const std::size_t first = ++i;
    while (i < n && IsDigit(t[i])) ++i;
    if (i == first) return false;
  }
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t first = i;
    while (i < n && IsDigit(t[i])) ++i;
    if (i == first) return false;
  }
  return i == n;
}

std::string_view TrimTrailingSpace(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// One value of the object; `end` moves behind a scalar's text. A string's text lies in the
// parser and lasts until the next line.
simdjson::error_code ReadValue(od::value& value, RowValue& v, const char*& end) {
  od::json_type type;
  if (const auto e = value.type().get(type)) return e;
  if (type == od::json_type::object || type == od::json_type::array) {
    // Never a field value; the reader skips it when it moves on.
    v = {ValueKind::Nested, {}};
    end = nullptr;
    return simdjson::SUCCESS;
  }
  const std::string_view raw = value.raw_json_token();
  end = raw.data() + raw.size();
  switch (type) {
    case od::json_type::number: {
      const std::string_view token = TrimTrailingSpace(raw);
      if (!IsJsonNumber(token)) return simdjson::NUMBER_ERROR;
      v = {ValueKind::Number, token};
      return simdjson::SUCCESS;
    }
    case od::json_type::string: {
      std::string_view s;
      if (const auto e = value.get_string().get(s)) return e;
      v = {ValueKind::Text, s};
      return simdjson::SUCCESS;
    }
    case od::json_type::boolean: {
      bool b = false;
      if (const auto e = value.get_bool().get(b)) return e;
      v = {ValueKind::Bool, b ? "true" : "false"};
      return simdjson::SUCCESS;
    }
    case od::json_type::null: {
      bool null = false;
      if (const auto e = value.is_null().get(null)) return e;
      if (!null) return simdjson::N_ATOM_ERROR;
      v = {ValueKind::Null, {}};
      return simdjson::SUCCESS;
    }
    default: return simdjson::INCORRECT_TYPE;
  }
}

// After the last value only the closing brace and blanks may follow: the on-demand reader
// stops at the end of the object and does not look further.
bool EndsAfter(std::string_view line, const char* p) {
  const char* end = line.data() + line.size();
  while (p < end && IsJsonSpace(*p)) ++p;
  if (p == end || *p != '}') return false;
  for (++p; p < end; ++p)
    if (!IsJsonSpace(*p)) return false;
  return true;
}

}  // namespace

// The names the output gives its own columns: a key of the input with one of them is left out.
bool IsOutputName(std::string_view key) {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const OutputColumn& c : OutputColumns({})) {
      v.push_back(c.english);
      v.push_back(c.german);
    }
    return v;
  }();
  return std::find(names.begin(), names.end(), key) != names.end();
}

namespace {

// A scalar value as JSON text.
std::string JsonTextOf(const RowValue& v) {
  switch (v.kind) {
    case ValueKind::Text: {
      std::string s;
      AppendJsonString(s, v.text);
      return s;
    }
    case ValueKind::Null: return "null";
    default: return std::string(v.text);  // a number's token, true, false
  }
}

// Eight bytes from p.
std::uint64_t Word(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

constexpr std::uint64_t kOnes = 0x0101010101010101, kHighBits = 0x8080808080808080;

// Whether a text is printable ASCII without a backslash: as a string it needs no unescaping.
// Eight bytes at a time: a byte of 0x80 or more, one below 0x20 and a backslash each leave a
// high bit.
bool IsPlainAscii(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  std::uint64_t bad = 0;
  for (; end - p >= 8; p += 8) {
    const std::uint64_t w = Word(p);
    const std::uint64_t backslash = w ^ (kOnes * '\\');
    bad |= w | ((w - kOnes * 0x20) & ~w) | ((backslash - kOnes) & ~backslash);
  }
  for (; p < end; ++p) {
    const auto b = static_cast<unsigned char>(*p);
    bad |= b < 0x20 || b >= 0x80 || b == '\\' ? kHighBits : 0;
  }
  return (bad & kHighBits) == 0;
}

// a == b, eight bytes at a time (the last eight overlapping the ones before).
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const char *p = a.data(), *q = b.data();
  const std::size_t n = a.size();
  if (n < 8) {
    for (std::size_t i = 0; i < n; ++i)
      if (p[i] != q[i]) return false;
    return true;
  }
  for (std::size_t i = 0; i + 8 < n; i += 8)
    if (Word(p + i) != Word(q + i)) return false;
  return Word(p + n - 8) == Word(q + n - 8);
}

const char* SkipSpaces(const char* p, const char* end) {
  while (p < end && *p == ' ') ++p;
  return p;
}

// The string from the quote at p, of printable ASCII without a backslash; p moves behind it.
bool PlainString(const char*& p, const char* end, std::string_view& text) {
  const char* from = p + 1;
  const auto* close = static_cast<const char*>(std::memchr(from, '"', static_cast<std::size_t>(end - from)));
  if (!close) return false;
  text = std::string_view(from, static_cast<std::size_t>(close - from));
  p = close + 1;
  return IsPlainAscii(text);
}

// The scalar at p of a plain line (a string, a number without exponent, true, false, null); p
// moves behind it.
bool PlainValue(const char*& p, const char* end, RowValue& v) {
  if (*p == '"') {
    std::string_view text;
    if (!PlainString(p, end, text)) return false;
    v = {ValueKind::Text, text};
    return true;
  }
  const char* from = p;
  if (*p == '-' || IsDigit(*p)) {
    if (*p == '-') ++p;
    if (p < end && *p == '0') ++p;
    else if (p < end && *p >= '1' && *p <= '9')
      while (p < end && IsDigit(*p)) ++p;
    else return false;
    if (p < end && *p == '.') {
      const char* first = ++p;
      while (p < end && IsDigit(*p)) ++p;
      if (p == first) return false;
    }
    v = {ValueKind::Number, std::string_view(from, static_cast<std::size_t>(p - from))};
  } else {
    static constexpr std::string_view kTrue = "true", kFalse = "false", kNull = "null";
    const std::string_view rest(p, static_cast<std::size_t>(end - p));
    if (rest.starts_with(kTrue)) v = {ValueKind::Bool, kTrue};
    else if (rest.starts_with(kFalse)) v = {ValueKind::Bool, kFalse};
    else if (rest.starts_with(kNull)) v = {ValueKind::Null, {}};
    else return false;
    p += v.kind == ValueKind::Null ? kNull.size() : v.text.size();
  }
  // What may follow a number or a word.
  return p < end && (*p == ' ' || *p == ',' || *p == '}');
}

}  // namespace

struct JsonRowParser::Impl {
  od::parser parser;
  bool keepUnknown = false;
  bool plain = true;
  // The keys of the last lines by their place in the object, and the fields they name: lines
  // mostly repeat them.
  std::vector<std::pair<std::string, FieldName>> keys;
  // For plain lines, the bytes before each value (a comma, the key, the colon and blanks) as the
  // last lines have them, with the key's place in them.
  struct Head {
    std::string bytes;
    std::size_t keyFrom = 0, keySize = 0;
    FieldName field;
  };
  std::vector<Head> heads;

  FieldName fieldOf(std::size_t place, std::string_view key) {
    if (place < keys.size() && SameText(keys[place].first, key)) return keys[place].second;
    return learn(place, key);
  }

  [[gnu::noinline]] FieldName learn(std::size_t place, std::string_view key) {
    const FieldName f = FieldOfName(key);
    if (place < keys.size()) keys[place] = {std::string(key), f};
    else if (place == keys.size() && place < kSlotCount * 2) keys.emplace_back(std::string(key), f);
    return f;
  }

  // Where the value of the key goes: into a slot (its index), kept, or nowhere; the key's own
  // faults noted in the row.
  struct Target {
    int slot = -1;
    bool keep = false;
  };

  Target targetOf(std::size_t place, std::string_view key, RawRow& row) {
    return targetOf(fieldOf(place, key), key, row);
  }

  Target targetOf(const FieldName& f, std::string_view key, RawRow& row) {
    if (f.slot >= 0 && row.values[static_cast<std::size_t>(f.slot)].kind == ValueKind::Missing) {
      row.netWage = row.netWage || f.netWage;
      return {f.slot, false};
    }
    return otherTarget(f, key, row);
  }

  // A key that is no field, or one given twice.
  [[gnu::noinline]] Target otherTarget(const FieldName& f, std::string_view key, RawRow& row) const {
    Target t;
    if (f.slot < 0 && keepUnknown) {
      const bool twice =
          std::any_of(row.kept.begin(), row.kept.end(), [&](const auto& k) { return k.first == key; });
      if (twice) row.errors.push_back({Shown(key), "given twice"});
      t.keep = !twice && !IsOutputName(key);
    } else if (f.slot < 0) {
      row.errors.push_back({Shown(key), "unknown field"});
    } else {
      row.errors.push_back({Shown(key), "given twice"});
    }
    return t;
  }

  // lasting: the value's text lies in the line, else in the parser.
  static void place(const Target& t, std::string_view key, const RowValue& v, bool lasting, RawRow& row) {
    if (t.slot >= 0) {
      const auto slot = static_cast<std::size_t>(t.slot);
      if (lasting || v.kind != ValueKind::Text) row.values[slot] = v;
      else row.setOwned(slot, v.kind, v.text);
    } else {
      placeOther(t, key, v, row);
    }
  }

  [[gnu::noinline]] static void placeOther(const Target& t, std::string_view key, const RowValue& v,
                                           RawRow& row) {
    if (t.keep && v.kind == ValueKind::Nested) {
      row.errors.push_back(
          {Shown(key), "an object or array is not copied (texts, numbers, true, false, null are)"});
    } else if (t.keep) {
      row.kept.emplace_back(std::string(key), JsonTextOf(v));
    }
  }

  // A flat object of plain keys and scalars, read by hand (outside the strings only the bytes of
  // the grammar, spaces for blanks); false, the row partly filled, for anything else, which the
  // general reader takes.
  bool parsePlain(std::string_view line, RawRow& row) {
    const char* p = line.data();
    const char* const end = p + line.size();
    p = SkipSpaces(p, end);
    if (p == end || *p != '{') return false;
    ++p;
    for (std::size_t index = 0;; ++index) {
      // The key with what stands before and after it, mostly the bytes of the last line's (read
      // and checked then).
      std::string_view key;
      FieldName f;
      const char* const from = p;
      if (index < heads.size() && static_cast<std::size_t>(end - p) >= heads[index].bytes.size() &&
          SameText(heads[index].bytes, std::string_view(p, heads[index].bytes.size()))) {
        const Head& h = heads[index];
        key = std::string_view(h.bytes).substr(h.keyFrom, h.keySize);
        f = h.field;
        p += h.bytes.size();
      } else {
        p = SkipSpaces(p, end);
        if (index > 0) {
          if (p == end || *p != ',') return false;
          p = SkipSpaces(p + 1, end);
        }
        if (p == end || *p != '"' || !PlainString(p, end, key)) return false;
        p = SkipSpaces(p, end);
        if (p == end || *p != ':') return false;
        p = SkipSpaces(p + 1, end);
        f = fieldOf(index, key);
        if (index <= heads.size() && index < kSlotCount * 2) {
          if (index == heads.size()) heads.emplace_back();
          heads[index] = {std::string(from, static_cast<std::size_t>(p - from)),
                          static_cast<std::size_t>(key.data() - from), key.size(), f};
        }
      }
      RowValue v;
      if (p == end || !PlainValue(p, end, v)) return false;
      place(targetOf(f, key, row), key, v, true, row);
      p = SkipSpaces(p, end);
      if (p == end) return false;
      if (*p == '}') break;
      if (*p != ',') return false;
    }
    return SkipSpaces(p + 1, end) == end;
  }
};

JsonRowParser::JsonRowParser(bool keepUnknown) : impl_(std::make_unique<Impl>()) {
  impl_->keepUnknown = keepUnknown;
}
JsonRowParser::~JsonRowParser() = default;

void JsonRowParser::setPlain(bool plain) { impl_->plain = plain; }

bool JsonRowParser::parse(std::string_view line, RawRow& row) {
  if (line.find_first_not_of(" \t\r") == std::string_view::npos) return false;
  if (impl_->plain) {
    if (impl_->parsePlain(line, row)) return true;
    row.clear();
  }
  od::document doc;
  od::object object;
  simdjson::error_code error =
      impl_->parser
          .iterate(simdjson::padded_string_view(line.data(), line.size(), line.size() + kJsonPadding))
          .get(doc);
  bool notObject = false;
  if (!error) {
    error = doc.get_object().get(object);
    notObject = error == simdjson::INCORRECT_TYPE;
  }
  // Behind the opening brace, then behind each scalar value; null after a nested value.
  const char* last = nullptr;
  if (!error) {
    last = line.data() + line.find('{') + 1;
    std::size_t place = 0;
    for (auto member : object) {
      std::string_view key;
      if ((error = member.error())) break;
      od::field field = member.value_unsafe();
      if ((error = field.unescaped_key().get(key))) break;
      const Impl::Target target = impl_->targetOf(place++, key, row);
      od::value value = field.value();
      RowValue v;
      if ((error = ReadValue(value, v, last))) break;
      Impl::place(target, key, v, false, row);
    }
  }
  if (!error && last && !EndsAfter(line, last)) error = simdjson::TRAILING_CONTENT;
  if (error) {
    // What was read of a broken line is not used.
    row.clear();
    row.errors.push_back({"", notObject ? std::string("a line must hold one JSON object")
                                        : fmt::format("not valid JSON: {}", simdjson::error_message(error))});
  }
  return true;
}

}  // namespace zebri::batch
