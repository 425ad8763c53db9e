// Validation of batch rows: every value must be one the wage case input form would take.
#include "batch/row_fields.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <limits>

#include <fmt/format.h>

#include "text/number_text.h"

namespace zebri::batch {

namespace {

// The batch columns: the numeric case fields, then grossFromNet; the id follows them.
static_assert(kGrossFromNetSlot == static_cast<int>(kCaseFields.size()));
constexpr int kTaxableSlot = static_cast<int>(CaseField::TaxableWage);
constexpr int kInsurableSlot = static_cast<int>(CaseField::InsurableWage);
// Without them a row has no meaning: the start values would silently compute something else.
constexpr int kRequiredSlots[] = {static_cast<int>(CaseField::TaxClass),
                                  static_cast<int>(CaseField::GrossWage)};

[[gnu::always_inline]] inline std::string_view TrimBlanks(std::string_view s) {
  // Mostly nothing to trim: both ends above the blank (a tab and other controls are below it).
  if (s.empty() ||
      (static_cast<unsigned char>(s.front()) > ' ' && static_cast<unsigned char>(s.back()) > ' '))
    return s;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A plain decimal: an optional leading minus, digits with at most one decimal mark, at least one
// digit; the digits before the mark may be grouped by threes with the other mark (3.000,00 or
// 3,000.00).
struct Decimal {
  bool negative = false;
  std::string digits;         // the number with "." as the mark, where the text is not that
  std::string_view integer;   // without leading zeros
  std::string_view fraction;  // without trailing zeros
  double value = 0;
};

// The parts of a number of digits with "." as the mark (or none), and its value.
bool Finish(Decimal& d, std::string_view number, std::size_t intDigits) {
  std::string_view integer = number.substr(0, intDigits);
  std::string_view fraction = intDigits < number.size() ? number.substr(intDigits + 1) : std::string_view();
  if (integer.empty() && fraction.empty()) return false;
  while (!integer.empty() && integer.front() == '0') integer.remove_prefix(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  d.integer = integer;
  d.fraction = fraction;
  // Correctly rounded, as the form's own conversion. Up to 15 digits are a whole number below
  // 2^53 and 10^k is exact: their quotient, rounded once by the division, is that value.
  double v = 0;
  const std::size_t places = intDigits < number.size() ? number.size() - intDigits - 1 : 0;
  if (number.size() - (intDigits < number.size() ? 1 : 0) <= 15) {
    constexpr double kPowersOfTen[] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::uint64_t m = 0;
    for (const char c : number)
      if (c != '.') m = m * 10 + static_cast<std::uint64_t>(c - '0');
    v = static_cast<double>(m) / kPowersOfTen[places];
  } else {
    const char* last = number.data() + number.size();
    const auto res = std::from_chars(number.data(), last, v);
    if (res.ec != std::errc() || res.ptr != last) return false;
  }
  d.value = d.negative && v != 0 ? -v : v;  // "-0" is 0
  return true;
}

bool ReadDecimal(std::string_view text, char mark, Decimal& d) {
  const char group = mark == '.' ? ',' : '.';
  const std::size_t n = text.size();
  std::size_t i = 0;
  d.negative = n > 0 && text[0] == '-';
  if (d.negative) ++i;
  const std::size_t first = i;
  // Digits and at most one mark, mostly: read where they stand.
  std::size_t at = std::string_view::npos;
  for (; i < n; ++i) {
    const char c = text[i];
    if (IsDigit(c)) continue;
    if (c != mark || at != std::string_view::npos) break;
    at = i;
  }
  if (i == n) {
    std::string_view number = text.substr(first);
    const std::size_t intDigits = (at == std::string_view::npos ? n : at) - first;
    if (mark != '.' && at != std::string_view::npos) {
      d.digits.assign(number);
      d.digits[intDigits] = '.';
      number = d.digits;
    }
    return Finish(d, number, intDigits);
  }
  if (text[i] != group || at != std::string_view::npos) return false;
  // Grouped: the first group has one to three digits and no leading zero, every later one three.
  d.digits.assign(text.substr(first, i - first));
  if (d.digits.empty() || d.digits.size() > 3 || d.digits[0] == '0') return false;
  std::size_t run = 0;
  for (++i; i < n; ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      d.digits += c;
      ++run;
    } else if (c == group && run == 3) {
      run = 0;
    } else {
      break;
    }
  }
  if (run != 3) return false;
  const std::size_t intDigits = d.digits.size();
  if (i < n && text[i] == mark) {
    d.digits += '.';
    for (++i; i < n && IsDigit(text[i]); ++i) d.digits += text[i];
  }
  return i == n && Finish(d, d.digits, intDigits);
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

// How the one-pass reading below checks a field's value: any value, a range, whole numbers or
// halves from a whole minimum, or through the rule itself.
enum class PlainCheck { Any, Range, Whole, Halves, Rule };

struct PlainRule {
  PlainCheck check = PlainCheck::Rule;
  double min = 0, max = 0;
};

constexpr PlainRule PlainRuleOf(const AcceptedValues& a) {
  if (!a.checked) return {PlainCheck::Any, a.min, a.max};
  if (a.step == 0) return {PlainCheck::Range, a.min, a.max};
  const bool wholeMin =
      a.min > -1e15 && a.min < 1e15 && static_cast<double>(static_cast<long long>(a.min)) == a.min;
  if (a.step == 1 && wholeMin) return {PlainCheck::Whole, a.min, a.max};
  if (a.step == 0.5 && wholeMin) return {PlainCheck::Halves, a.min, a.max};
  return {PlainCheck::Rule, a.min, a.max};
}

constexpr auto kPlainRules = [] {
  std::array<PlainRule, kCaseFields.size()> rules{};
  for (std::size_t i = 0; i < rules.size(); ++i) rules[i] = PlainRuleOf(kCaseFields[i].batchRule());
  return rules;
}();

constexpr double kPowersOfTen[] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Whether the rule takes v, a plain number with `fraction` digits after the mark (without
// trailing zeros), the first of them `first`.
[[gnu::always_inline]] inline bool PlainTakes(const CaseFieldRule& rule, double v, int fraction, char first) {
  const PlainRule& plain = kPlainRules[IndexOf(rule.field)];
  switch (plain.check) {
    case PlainCheck::Any: return true;
    case PlainCheck::Range: return v >= plain.min && v <= plain.max;
    // A whole number, or one ending in .5, is a whole number of steps of 1 or 0.5 from a whole
    // minimum.
    case PlainCheck::Whole: return fraction == 0 && v >= plain.min && v <= plain.max;
    case PlainCheck::Halves:
      return (fraction == 0 || (fraction == 1 && first == '5')) && v >= plain.min && v <= plain.max;
    case PlainCheck::Rule: return rule.batchRule().takes(v);
  }
  return false;
}

// The one-digit reading below takes it that every field holds one digit.
static_assert(std::all_of(kCaseFields.begin(), kCaseFields.end(),
                          [](const CaseFieldRule& r) { return r.maxIntegerPlaces >= 1 && r.width >= 1; }));

// A number of digits with at most one decimal mark and at most 15 digits, in the field and
// taken by the rule: read in one pass into the very double the general reading gives. False
// wherever the general reading must decide, and word the refusal.
[[gnu::always_inline]] inline bool ReadPlainNumber(const CaseFieldRule& rule, std::string_view text,
                                                   char mark, double& out) {
  // One digit, the most common value (a class, a period, a fund).
  if (text.size() == 1 && IsDigit(text[0])) {
    const double v = text[0] - '0';
    if (!PlainTakes(rule, v, 0, 0)) return false;
    out = v;
    return true;
  }
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool negative = p < end && *p == '-';
  p += negative ? 1 : 0;
  const char* const first = p;
  std::uint64_t m = 0;
  for (; p < end && IsDigit(*p); ++p) m = m * 10 + static_cast<std::uint64_t>(*p - '0');
  const auto intDigits = static_cast<int>(p - first);
  const std::uint64_t whole = m;
  int places = 0, fraction = 0;
  char firstFraction = 0;
  if (p < end) {
    if (*p != mark) return false;
    const char* const from = ++p;
    for (; p < end && IsDigit(*p); ++p) m = m * 10 + static_cast<std::uint64_t>(*p - '0');
    if (p != end) return false;
    places = static_cast<int>(p - from);
    const char* last = p;
    while (last > from && last[-1] == '0') --last;
    fraction = static_cast<int>(last - from);
    firstFraction = places > 0 ? *from : 0;
  }
  const int digits = intDigits + places;
  if (digits == 0 || digits > 15) return false;
  int significant = intDigits;
  for (const char* q = first; q < first + intDigits && *q == '0'; ++q) --significant;
  // Counted as the general reading counts them.
  const int integerPlaces = (negative ? 1 : 0) + (significant > 0 ? significant : 1);
  if (integerPlaces > rule.maxIntegerPlaces || integerPlaces + (fraction > 0 ? 1 + fraction : 0) > rule.width)
    return false;
  // The general reading's formula: the digits' whole number divided once by 10^places. Without
  // a fraction that is the integer part itself, exactly, as it is below 2^53; "-0" is 0.
  double v = fraction == 0 ? static_cast<double>(whole) : static_cast<double>(m) / kPowersOfTen[places];
  if (negative && m != 0) v = -v;
  if (!PlainTakes(rule, v, fraction, firstFraction)) return false;
  out = v;
  return true;
}

// The number of a field, or an error message.
bool ReadNumber(const CaseFieldRule& rule, const RowValue& value, const NumberStyle& style, double& out,
                std::string& error, bool plain = true) {
  if (value.kind == ValueKind::Bool || value.kind == ValueKind::Nested) {
    error = value.kind == ValueKind::Bool ? std::string(value.text) + " is not a number"
                                          : "an object or array is not a number";
    return false;
  }
  const std::string_view text = TrimBlanks(value.text);
  // A JSON number always has a point; text follows the decimal mark of the input.
  const char mark = value.kind == ValueKind::Text ? style.mark : '.';
  if (plain && ReadPlainNumber(rule, text, mark, out)) return true;
  Decimal d;
  if (text.size() == 1 && IsDigit(text[0])) {
    // One digit, the most common value (a class, a period, a fund): as ReadDecimal reads it.
    d.integer = text[0] == '0' ? std::string_view() : text;
    d.value = text[0] - '0';
  } else if (!ReadDecimal(text, mark, d)) {
    const char other = mark == '.' ? ',' : '.';
    Decimal withOther;
    const char* hint = !ReadDecimal(text, other, withOther) ? ""
                       : mark == '.'                        ? " (a decimal comma needs --decimal-comma)"
                       : style.reason == NumberStyle::Reason::Semicolon
                           ? " (with \";\" between the fields the decimal mark is a comma; --decimal-point "
                             "takes a point)"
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

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != lower[i]) return false;
  return true;
}

// A yes/no value: 1/0, true/false, ja/nein, j/n, wahr/falsch in any case, or a JSON true/false;
// 1 or 0, -1 for anything else.
int YesNoOf(const RowValue& value) {
  if (value.kind == ValueKind::Bool) return value.text == "true" ? 1 : 0;
  if (value.kind == ValueKind::Nested) return -1;
  const std::string_view text = TrimBlanks(value.text);
  if (text.size() == 1 && (text[0] == '0' || text[0] == '1')) return text[0] - '0';
  if (text == "false") return 0;  // the most frequent word as it is mostly written
  if (text == "true") return 1;
  // The words with their lengths known here: only those of the text's length are compared.
  static constexpr std::string_view kYes[] = {"true", "ja", "j", "wahr"};
  static constexpr std::string_view kNo[] = {"false", "nein", "n", "falsch"};
  for (const std::string_view yes : kYes)
    if (EqualsNoCase(text, yes)) return 1;
  for (const std::string_view no : kNo)
    if (EqualsNoCase(text, no)) return 0;
  return -1;
}

std::string NotYesNo(const RowValue& value) {
  if (value.kind == ValueKind::Nested) return "an object or array is not yes or no";
  return fmt::format("{} is not yes or no (1/0, ja/nein, j/n, true/false, wahr/falsch)",
                     Shown(TrimBlanks(value.text)));
}

constexpr bool IsYesNo(const CaseFieldRule& rule) {
  return rule.accepted.min == 0 && rule.accepted.max == 1 && rule.accepted.step == 1;
}

constexpr auto kRequired = [] {
  std::array<bool, kCaseFields.size()> required{};
  for (const int s : kRequiredSlots) required[static_cast<std::size_t>(s)] = true;
  return required;
}();

constexpr auto kYesNo = [] {
  std::array<bool, kCaseFields.size()> yesNo{};
  for (std::size_t i = 0; i < yesNo.size(); ++i) yesNo[i] = IsYesNo(kCaseFields[i]);
  return yesNo;
}();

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
  bool plain = true;  // printable ASCII, most ids
  for (const char c : s) plain = plain && c >= 0x20 && c < 0x7F;
  if (plain) return IdFault::None;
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
bool Given(const RowValue& v) {
  if (v.kind == ValueKind::Missing || v.kind == ValueKind::Null) return false;
  return v.kind != ValueKind::Text || !TrimBlanks(v.text).empty();
}

}  // namespace

std::string_view SlotName(int slot) {
  if (slot == kGrossFromNetSlot) return "grossFromNet";
  if (slot == kIdSlot) return "id";
  return kCaseFields[static_cast<std::size_t>(slot)].name;
}

namespace {

struct Label {
  CaseField field;
  std::string_view text;
};

// The labels of the wage case form, the day and week count's among them.
constexpr Label kLabels[] = {
    {CaseField::Period, "Steuertabelle"},
    {CaseField::PeriodCount, "Tage"},
    {CaseField::PeriodCount, "Wochen"},
    {CaseField::TableKind, "Tabellenart"},
    {CaseField::HealthFund, "Krankenkasse"},
    {CaseField::PensionInsured, "Rentenversich.pfl."},
    {CaseField::UnemploymentInsured, "Arb.l.versich.pfl."},
    {CaseField::ChurchTaxLiable, "Kirchensteuerpfl."},
    {CaseField::TaxClass, "Steuerklasse"},
    {CaseField::ChildAllowances, "Kinderfreibeträge"},
    {CaseField::PeriodAllowance, "Freibetrag"},
    {CaseField::GrossWage, "BRUTTOLOHN"},
    {CaseField::GrossWage, "NETTOLOHN"},  // the same field in net-to-gross mode
    {CaseField::TaxableWage, "Steuerpflichtig"},
    {CaseField::InsurableWage, "Sozialvers.pfl."},
    {CaseField::PayoutAdjustment, "Abzug/Zuzahlung"},
};
constexpr std::string_view kNetWageLabel = "NETTOLOHN";

// A name as it is compared: without blanks and trailing dots, lower case, umlauts as ae, oe,
// ue and ß as ss.
std::string NameKey(std::string_view name) {
  std::string key;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c == ' ' || c == '\t') continue;
    if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) == 0xA0) {
      ++i;  // a no-break space
      continue;
    }
    if (c == 0xC3 && i + 1 < name.size()) {
      const auto d = static_cast<unsigned char>(name[i + 1]);
      const char* umlaut = d == 0x84 || d == 0xA4   ? "ae"
                           : d == 0x96 || d == 0xB6 ? "oe"
                           : d == 0x9C || d == 0xBC ? "ue"
                           : d == 0x9F              ? "ss"
                                                    : nullptr;
      if (umlaut) {
        key += umlaut;
        ++i;
        continue;
      }
    }
    key += Lower(static_cast<char>(c));
  }
  while (!key.empty() && key.back() == '.') key.pop_back();
  return key;
}

struct KnownName {
  std::string key;
  FieldName field;
};

const std::vector<KnownName>& KnownNames() {
  static const std::vector<KnownName> names = [] {
    std::vector<KnownName> v;
    for (int s = 0; s < kSlotCount; ++s) v.push_back({NameKey(SlotName(s)), {s, false, false}});
    for (const Label& l : kLabels)
      v.push_back({NameKey(l.text), {static_cast<int>(l.field), true, l.text == kNetWageLabel}});
    return v;
  }();
  return names;
}

}  // namespace

std::vector<std::string_view> GermanLabels(int slot) {
  std::vector<std::string_view> labels;
  for (const Label& l : kLabels)
    if (static_cast<int>(l.field) == slot) labels.push_back(l.text);
  return labels;
}

FieldName FieldOfName(std::string_view name) {
  for (int s = 0; s < kSlotCount; ++s)
    if (SlotName(s) == name) return {s, false, false};
  const std::string key = NameKey(name);
  for (const KnownName& k : KnownNames())
    if (k.key == key) return k.field;
  return {};
}

const FieldNames& DefaultFieldNames() {
  static const FieldNames names = [] {
    FieldNames n;
    for (int s = 0; s < kSlotCount; ++s) n.fields[static_cast<std::size_t>(s)] = SlotName(s);
    return n;
  }();
  return names;
}

void RawRow::clear() {
  values.fill(RowValue{});
  for (std::string& t : copied) t.clear();
  kept.clear();
  errors.clear();
  anyText = false;
  netWage = false;
}

std::string_view TrimmedBlanks(std::string_view text) { return TrimBlanks(text); }

bool IsUtf8(std::string_view text) {
  unsigned cp = 0;
  for (std::size_t i = 0, n = 0; i < text.size(); i += n)
    if ((n = Utf8Sequence(text, i, cp)) == 0) return false;
  return true;
}

std::string Escaped(std::string_view text, std::size_t limit, bool keepControls) {
  std::string s;
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned cp = 0;
    const std::size_t n = Utf8Sequence(text, i, cp);
    if (i + std::max<std::size_t>(n, 1) > limit) break;
    if (n == 0 || (IsControl(cp) && !keepControls)) {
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

// Text that is no UTF-8 most often comes from a file saved by Windows.
std::string NotUtf8(std::string_view text) {
  return fmt::format("\"{}\" is not valid UTF-8 (for a Windows file: --encoding cp1252)", Shown(text));
}

namespace {

// A value of a field that is no plain number the field takes: the general way, with the refusal.
[[gnu::noinline]] void ReadField(std::size_t s, const RowValue& v, const NumberStyle& style,
                                 const FieldNames& names, WageCase& c, std::vector<FieldError>& errors) {
  const CaseFieldRule& rule = kCaseFields[s];
  if (!Given(v)) {
    if (kRequired[s]) errors.push_back({names.fields[s], "missing or empty, and required"});
    return;
  }
  std::string error;
  if (kYesNo[s]) {
    // A word, or a number the form takes (01, 1.0).
    if (const int yes = YesNoOf(v); yes >= 0) c.*rule.member = yes;
    else if (!ReadNumber(rule, v, style, c.*rule.member, error))
      errors.push_back({names.fields[s], NotYesNo(v)});
  } else if (!ReadNumber(rule, v, style, c.*rule.member, error)) {
    errors.push_back({names.fields[s], error});
  }
}

}  // namespace

bool ReadFieldNumber(const CaseFieldRule& rule, const RowValue& value, const NumberStyle& style, double& out,
                     std::string& error, bool plain) {
  return ReadNumber(rule, value, style, out, error, plain);
}

bool BuildCase(const RawRow& row, const NumberStyle& style, const FieldNames& names, WageCase& c, RowId& id,
               std::vector<FieldError>& errors) {
  const std::size_t before = errors.size();
  c = WageCase{};
  // Unrolled, each field's rule is known where its value is read.
#pragma GCC unroll 14
  for (std::size_t s = 0; s < kCaseFields.size(); ++s) {
    // Mostly a plain number (a yes/no field's 0 and 1 among them, the same as its words 0 and 1).
    const RowValue& v = row.values[s];
    const CaseFieldRule& rule = kCaseFields[s];
    if (v.kind == ValueKind::Missing && !kRequired[s]) continue;
    if ((v.kind == ValueKind::Text || v.kind == ValueKind::Number) &&
        ReadPlainNumber(rule, TrimBlanks(v.text), v.kind == ValueKind::Text ? style.mark : '.',
                        c.*rule.member))
      continue;
    ReadField(s, v, style, names, c, errors);
  }
  const RowValue& flag = row.values[kGrossFromNetSlot];
  if (Given(flag)) {
    const int yes = YesNoOf(flag);
    if (yes < 0) errors.push_back({names.fields[kGrossFromNetSlot], NotYesNo(flag)});
    c.grossFromNet = yes == 1;
  } else {
    c.grossFromNet = row.netWage;
  }

  // Enter on the untouched taxable and insurable wage fields copies the wage before them.
  if (!Given(row.values[kTaxableSlot])) c.taxableWage = c.grossWage;
  if (!Given(row.values[kInsurableSlot])) c.insurableWage = c.taxableWage;
  if ((c.period == kPeriodDay || c.period == kPeriodWeek) && c.periodCount == 0) c.periodCount = 1;

  const RowValue& idValue = row.values[kIdSlot];
  const std::string& idName = names.fields[kIdSlot];
  id.given = idValue.kind == ValueKind::Text || idValue.kind == ValueKind::Number;
  id.number = idValue.kind == ValueKind::Number;
  if (id.given) id.text.assign(idValue.text.data(), idValue.text.size());
  else id.text.clear();
  if (idValue.kind == ValueKind::Bool || idValue.kind == ValueKind::Nested)
    errors.push_back({idName, "an id is a text or a number"});
  else if (const IdFault fault = CheckId(id.text); fault == IdFault::NotUtf8)
    errors.push_back({idName, NotUtf8(id.text)});
  else if (fault == IdFault::Control)
    errors.push_back({idName, fmt::format("\"{}\" holds a control character", Shown(id.text))});
  // Copied texts may hold line ends and tabs, but must be text.
  for (std::size_t k = 0; k < row.copied.size(); ++k) {
    if (!IsUtf8(row.copied[k]))
      errors.push_back({k < names.copied.size() ? names.copied[k] : std::string(), NotUtf8(row.copied[k])});
  }
  return errors.size() == before;
}

}  // namespace zebri::batch
