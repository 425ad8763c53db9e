// JSON Lines input: one flat object per line, read on demand; numbers keep their text, so
// that they are checked exactly as CSV cells are.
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

// One value of the object into its slot (or nowhere); `end` moves behind a scalar's text.
simdjson::error_code ReadValue(od::value& value, FieldValue* slot, const char*& end) {
  od::json_type type;
  if (const auto e = value.type().get(type)) return e;
  FieldValue scratch;
  FieldValue& v = slot ? *slot : scratch;
  if (type == od::json_type::object || type == od::json_type::array) {
    // Never a field value; the reader skips it when it moves on.
    v.kind = ValueKind::Nested;
    v.text.clear();
    end = nullptr;
    return simdjson::SUCCESS;
  }
  const std::string_view raw = value.raw_json_token();
  end = raw.data() + raw.size();
  switch (type) {
    case od::json_type::number: {
      const std::string_view token = TrimTrailingSpace(raw);
      if (!IsJsonNumber(token)) return simdjson::NUMBER_ERROR;
      v.kind = ValueKind::Number;
      v.text.assign(token);
      return simdjson::SUCCESS;
    }
    case od::json_type::string: {
      std::string_view s;
      if (const auto e = value.get_string().get(s)) return e;
      v.kind = ValueKind::Text;
      v.text.assign(s);
      return simdjson::SUCCESS;
    }
    case od::json_type::boolean: {
      bool b = false;
      if (const auto e = value.get_bool().get(b)) return e;
      v.kind = ValueKind::Bool;
      v.text = b ? "true" : "false";
      return simdjson::SUCCESS;
    }
    case od::json_type::null: {
      bool null = false;
      if (const auto e = value.is_null().get(null)) return e;
      if (!null) return simdjson::N_ATOM_ERROR;
      v.kind = ValueKind::Null;
      v.text.clear();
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

// A scalar value as JSON text.
std::string JsonTextOf(const FieldValue& v) {
  switch (v.kind) {
    case ValueKind::Text: {
      std::string s;
      AppendJsonString(s, v.text);
      return s;
    }
    case ValueKind::Null: return "null";
    default: return v.text;  // a number's token, true, false
  }
}

struct JsonRowParser::Impl {
  od::parser parser;
  bool keepUnknown = false;
  // The keys of the last lines by their place in the object, and the fields they name: lines
  // mostly repeat them.
  std::vector<std::pair<std::string, FieldName>> keys;

  FieldName fieldOf(std::size_t place, std::string_view key) {
    if (place < keys.size() && keys[place].first == key) return keys[place].second;
    const FieldName f = FieldOfName(key);
    if (place < keys.size()) keys[place] = {std::string(key), f};
    else if (place == keys.size() && place < kSlotCount * 2) keys.emplace_back(std::string(key), f);
    return f;
  }
};

JsonRowParser::JsonRowParser(bool keepUnknown) : impl_(std::make_unique<Impl>()) {
  impl_->keepUnknown = keepUnknown;
}
JsonRowParser::~JsonRowParser() = default;

bool JsonRowParser::parse(std::string_view line, RawRow& row) {
  if (line.find_first_not_of(" \t\r") == std::string_view::npos) return false;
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
      FieldValue* slot = nullptr;
      const FieldName f = impl_->fieldOf(place++, key);
      bool keep = false;
      if (f.slot < 0 && impl_->keepUnknown) {
        const bool twice =
            std::any_of(row.kept.begin(), row.kept.end(), [&](const auto& k) { return k.first == key; });
        if (twice) row.errors.push_back({Shown(key), "given twice"});
        keep = !twice && !IsOutputName(key);
      } else if (f.slot < 0) {
        row.errors.push_back({Shown(key), "unknown field"});
      } else if (row.values[static_cast<std::size_t>(f.slot)].kind != ValueKind::Missing) {
        row.errors.push_back({Shown(key), "given twice"});
      } else {
        slot = &row.values[static_cast<std::size_t>(f.slot)];
        row.netWage = row.netWage || f.netWage;
      }
      od::value value = field.value();
      FieldValue kept;
      if ((error = ReadValue(value, keep ? &kept : slot, last))) break;
      if (keep && kept.kind == ValueKind::Nested)
        row.errors.push_back(
            {Shown(key), "an object or array is not copied (texts, numbers, true, false, null are)"});
      else if (keep) row.kept.emplace_back(std::string(key), JsonTextOf(kept));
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
