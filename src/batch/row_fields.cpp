// Validation of batch rows: every value must be one the wage case input form would take.
#include "batch/row_fields.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>

#include <fmt/format.h>

#include "text/number_text.h"

namespace zebri::batch {

namespace {

// The batch columns: the numeric case fields, then grossFromNet; the id follows them.
constexpr int kGrossFromNetSlot = static_cast<int>(kCaseFields.size());
static_assert(kGrossFromNetSlot + 1 == kRowFieldCount);
constexpr int kTaxableSlot = static_cast<int>(CaseField::TaxableWage);
constexpr int kInsurableSlot = static_cast<int>(CaseField::InsurableWage);
// Without them a row has no meaning: the start values would silently compute something else.
constexpr int kRequiredSlots[] = {static_cast<int>(CaseField::TaxClass),
                                  static_cast<int>(CaseField::GrossWage)};

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A plain decimal: an optional leading minus, digits with at most one decimal mark, at least one
// digit.
struct Decimal {
  bool negative = false;
  std::string_view integer;   // without leading zeros
  std::string_view fraction;  // without trailing zeros
  double value = 0;
};

bool ReadDecimal(std::string_view text, char mark, Decimal& d) {
  std::size_t i = 0;
  d.negative = !text.empty() && text[0] == '-';
  if (d.negative) ++i;
  const std::size_t intStart = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  std::string_view integer = text.substr(intStart, i - intStart);
  std::string_view fraction;
  if (i < text.size() && text[i] == mark) {
    const std::size_t fracStart = ++i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    fraction = text.substr(fracStart, i - fracStart);
  }
  if (i != text.size() || (integer.empty() && fraction.empty())) return false;
  while (!integer.empty() && integer.front() == '0') integer.remove_prefix(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  d.integer = integer;
  d.fraction = fraction;
  // Correctly rounded, as the form's own conversion.
  std::string digits(text.substr(d.negative ? 1 : 0));
  if (mark != '.') std::replace(digits.begin(), digits.end(), mark, '.');
  double v = 0;
  const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (res.ec != std::errc() || res.ptr != digits.data() + digits.size()) return false;
  d.value = d.negative && v != 0 ? -v : v;  // "-0" is 0
  return true;
}

// Why a value is refused: "is above 20000000" for a capped range, "is not one of 0, 1, 2" for a
// few whole numbers, else the range.
std::string RefusalText(const AcceptedValues& a) {
  if (a.min == -std::numeric_limits<double>::infinity()) return fmt::format("is above {}", a.max);
  if (a.step == 1 && a.max - a.min < 10) {
    std::string s = "is not one of ";
    for (double n = a.min; n <= a.max; ++n) {
      if (n != a.min) s += ", ";
      s += fmt::format("{}", n);
    }
    return s;
  }
  if (a.step == 1) return fmt::format("is not a whole number from {} to {}", a.min, a.max);
  return fmt::format("is not one of {} to {} in steps of {}", a.min, a.max, a.step);
}

// The number of a field, or an error message.
bool ReadNumber(const CaseFieldRule& rule, const FieldValue& value, bool decimalComma, double& out,
                std::string& error) {
  if (value.kind == ValueKind::Bool || value.kind == ValueKind::Nested) {
    error = value.kind == ValueKind::Bool ? value.text + " is not a number"
                                          : "an object or array is not a number";
    return false;
  }
  const std::string_view text = TrimBlanks(value.text);
  // A JSON number always has a point; text follows the decimal mark of the input.
  const char mark = decimalComma && value.kind == ValueKind::Text ? ',' : '.';
  Decimal d;
  if (!ReadDecimal(text, mark, d)) {
    const char other = mark == '.' ? ',' : '.';
    Decimal withOther;
    const char* hint = !ReadDecimal(text, other, withOther) ? ""
                       : mark == '.'                        ? " (a decimal comma needs --decimal-comma)"
                                     : " (with --decimal-comma the decimal mark is a comma)";
    error = fmt::format("\"{}\" is not a plain decimal number{}", Shown(text), hint);
    return false;
  }
  // Counted as the form's editor counts a value written without leading or trailing zeros.
  const int integerPlaces = (d.negative ? 1 : 0) + static_cast<int>(d.integer.empty() ? 1 : d.integer.size());
  const int places = integerPlaces + (d.fraction.empty() ? 0 : 1 + static_cast<int>(d.fraction.size()));
  if (integerPlaces > rule.maxIntegerPlaces) {
    error = fmt::format("{} has more than {} places before the point (a minus sign counts as one)",
                        Shown(text), rule.maxIntegerPlaces);
    return false;
  }
  if (places > rule.width) {
    error = fmt::format("{} does not fit the field of {} places", Shown(text), rule.width);
    return false;
  }
  const double v = d.value;
  const AcceptedValues& accepted = rule.batchRule();
  if (!accepted.takes(v)) {
    error = fmt::format("{} {}", Shown(text), RefusalText(accepted));
    return false;
  }
  out = v;
  return true;
}

bool ReadFlag(const FieldValue& value, bool& out, std::string& error) {
  const std::string_view text = TrimBlanks(value.text);
  const bool on = value.kind == ValueKind::Bool ? text == "true" : text == "1";
  if (value.kind == ValueKind::Bool || (value.kind != ValueKind::Nested && (on || text == "0"))) {
    out = on;
    return true;
  }
  error = value.kind == ValueKind::Nested ? "an object or array is not 0 or 1"
                                          : fmt::format("{} is not 0 or 1", Shown(text));
  return false;
}

// Length of the well-formed UTF-8 sequence at s[i] (no overlong forms, surrogates or values
// above U+10FFFF), 0 when there is none; its code point in cp.
std::size_t Utf8Sequence(std::string_view s, std::size_t i, unsigned& cp) {
  const auto c = static_cast<unsigned char>(s[i]);
  std::size_t more = 0;
  unsigned lo = 0x80, hi = 0xBF;  // range of the first continuation byte
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  if (c >= 0xC2 && c <= 0xDF) {
    more = 1;
    cp = c & 0x1Fu;
  } else if (c >= 0xE0 && c <= 0xEF) {
    more = 2;
    cp = c & 0x0Fu;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    more = 3;
    cp = c & 0x07u;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (s.size() - i <= more) return 0;
  for (std::size_t k = 1; k <= more; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if (b < (k == 1 ? lo : 0x80u) || b > (k == 1 ? hi : 0xBFu)) return 0;
    cp = cp << 6 | (b & 0x3Fu);
  }
  return more + 1;
}

// C0 controls, DEL and the C1 controls.
bool IsControl(unsigned cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

enum class IdFault { None, NotUtf8, Control };

IdFault CheckId(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    unsigned cp = 0;
    const std::size_t n = Utf8Sequence(s, i, cp);
    if (n == 0) return IdFault::NotUtf8;
    if (IsControl(cp)) return IdFault::Control;
    i += n;
  }
  return IdFault::None;
}

// Missing, null and empty values all mean: not given.
bool Given(const FieldValue& v) {
  if (v.kind == ValueKind::Missing || v.kind == ValueKind::Null) return false;
  return v.kind != ValueKind::Text || !TrimBlanks(v.text).empty();
}

}  // namespace

std::string_view SlotName(int slot) {
  if (slot == kGrossFromNetSlot) return "grossFromNet";
  if (slot == kIdSlot) return "id";
  return kCaseFields[static_cast<std::size_t>(slot)].name;
}

int SlotOf(std::string_view name) {
  for (int s = 0; s < kSlotCount; ++s)
    if (SlotName(s) == name) return s;
  return -1;
}

void RawRow::clear() {
  for (FieldValue& v : values) {
    v.kind = ValueKind::Missing;
    v.text.clear();
  }
  errors.clear();
}

std::string Escaped(std::string_view text, std::size_t limit) {
  std::string s;
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned cp = 0;
    const std::size_t n = Utf8Sequence(text, i, cp);
    if (i + std::max<std::size_t>(n, 1) > limit) break;
    if (n == 0 || IsControl(cp)) {
      fmt::format_to(std::back_inserter(s), "\\x{:02x}", static_cast<unsigned char>(text[i]));
      ++i;
    } else {
      s.append(text.substr(i, n));
      i += n;
    }
  }
  if (i < text.size()) s += "...";
  return s;
}

std::string Shown(std::string_view text) { return Escaped(text, 40); }

bool BuildCase(const RawRow& row, bool decimalComma, WageCase& c, RowId& id,
               std::vector<FieldError>& errors) {
  const std::size_t before = errors.size();
  c = WageCase{};
  std::string error;
  for (std::size_t s = 0; s < kCaseFields.size(); ++s) {
    const FieldValue& v = row.values[s];
    const CaseFieldRule& rule = kCaseFields[s];
    if (!Given(v)) {
      if (std::find(std::begin(kRequiredSlots), std::end(kRequiredSlots), s) != std::end(kRequiredSlots))
        errors.push_back({std::string(rule.name), "missing or empty, and required"});
      continue;
    }
    if (!ReadNumber(rule, v, decimalComma, c.*rule.member, error))
      errors.push_back({std::string(rule.name), error});
  }
  const FieldValue& flag = row.values[kGrossFromNetSlot];
  if (Given(flag) && !ReadFlag(flag, c.grossFromNet, error)) errors.push_back({"grossFromNet", error});

  // Enter on the untouched taxable and insurable wage fields copies the wage before them.
  if (!Given(row.values[kTaxableSlot])) c.taxableWage = c.grossWage;
  if (!Given(row.values[kInsurableSlot])) c.insurableWage = c.taxableWage;
  if ((c.period == kPeriodDay || c.period == kPeriodWeek) && c.periodCount == 0) c.periodCount = 1;

  const FieldValue& idValue = row.values[kIdSlot];
  id.given = idValue.kind == ValueKind::Text || idValue.kind == ValueKind::Number;
  id.number = idValue.kind == ValueKind::Number;
  id.text = id.given ? idValue.text : std::string();
  if (idValue.kind == ValueKind::Bool || idValue.kind == ValueKind::Nested)
    errors.push_back({"id", "an id is a text or a number"});
  else if (const IdFault fault = CheckId(id.text); fault == IdFault::NotUtf8)
    errors.push_back({"id", "not valid UTF-8"});
  else if (fault == IdFault::Control)
    errors.push_back({"id", fmt::format("\"{}\" holds a control character", Shown(id.text))});
  return errors.size() == before;
}

}  // namespace zebri::batch
