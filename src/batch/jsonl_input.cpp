// JSON Lines input: one flat object per line, read with a SAX handler that keeps the text of
// numbers, so that they are checked exactly as CSV cells are.
#include <charconv>
#include <ostream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "batch/input.h"

namespace zebri::batch {

namespace {

using Json = nlohmann::json;

class RowHandler : public nlohmann::json_sax<Json> {
 public:
  explicit RowHandler(RawRow& row) : row_(row) {}

  bool null() override { return Value(ValueKind::Null, "null"); }
  bool boolean(bool v) override { return Value(ValueKind::Bool, v ? "true" : "false"); }
  bool number_integer(number_integer_t v) override { return Integer(v); }
  bool number_unsigned(number_unsigned_t v) override { return Integer(v); }
  bool number_float(number_float_t, const string_t& text) override { return Value(ValueKind::Number, text); }
  bool string(string_t& v) override { return Value(ValueKind::Text, v); }
  bool binary(binary_t&) override { return Value(ValueKind::Nested, ""); }

  bool start_object(std::size_t) override {
    if (depth_ == 1) Value(ValueKind::Nested, "");
    ++depth_;
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    if (depth_ == 0) {
      notObject_ = true;
      return false;
    }
    if (depth_ == 1) Value(ValueKind::Nested, "");
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool key(string_t& name) override {
    if (depth_ == 1) {
      slot_ = SlotOf(name);
      if (slot_ < 0) {
        row_.errors.push_back({Shown(name), "unknown field"});
      } else if (row_.values[static_cast<std::size_t>(slot_)].kind != ValueKind::Missing) {
        row_.errors.push_back({name, "given twice"});
        slot_ = -1;
      }
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    syntaxError_ = fmt::format("not valid JSON: {}", e.what());
    return false;
  }

  bool notObject() const { return notObject_; }
  const std::string& syntaxError() const { return syntaxError_; }

 private:
  template <typename T>
  bool Integer(T v) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return Value(ValueKind::Number, std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
  }

  // A value at the top of the object belongs to the key before it; a bare value is no row.
  bool Value(ValueKind kind, std::string_view text) {
    if (depth_ == 0) {
      notObject_ = true;
      return false;
    }
    if (depth_ == 1 && slot_ >= 0) {
      FieldValue& v = row_.values[static_cast<std::size_t>(slot_)];
      v.kind = kind;
      v.text.assign(text);
      slot_ = -1;
    }
    return true;
  }

  RawRow& row_;
  int depth_ = 0;
  int slot_ = -1;
  bool notObject_ = false;
  std::string syntaxError_;
};

std::string_view WithoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

bool IsBlank(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

}  // namespace

bool ReadJsonLines(LineReader& lines, RowSink& sink, std::ostream& err) {
  sink.Start(true);
  RawRow row;
  std::string_view line;
  while (lines.Next(line)) {
    const std::string_view text = WithoutLineEnd(line);
    if (IsBlank(text)) continue;
    row.Clear();
    row.line = lines.number();
    RowHandler handler(row);
    const bool ok = Json::sax_parse(text.begin(), text.end(), &handler);
    if (!ok) {
      // What was read of a broken line is not used.
      row.Clear();
      row.errors.push_back({"", handler.notObject() ? std::string("a line must hold one JSON object")
                                                    : handler.syntaxError()});
    }
    sink.Row(row);
  }
  if (lines.failed()) {
    err << fmt::format("line {}: the input could not be read further\n", lines.number() + 1);
    return false;
  }
  return true;
}

}  // namespace zebri::batch
