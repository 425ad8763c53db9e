// Writing result rows into a buffer.
#include "batch/output.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "batch/xlsx_write.h"
#include "text/number_text.h"

namespace zebri::batch {

namespace {

// RFC 4180: quoted when it holds the delimiter, a quote, a line end or outer blanks.
void AppendCsvText(std::string& out, std::string_view s, char delimiter) {
  bool quote = !s.empty() && (s.front() == ' ' || s.back() == ' ' || s.front() == '\t' || s.back() == '\t');
  for (std::size_t i = 0; i < s.size() && !quote; ++i) {
    const char c = s[i];
    quote = c == delimiter || c == '"' || c == '\r' || c == '\n';
  }
  if (!quote) {
    out += s;
    return;
  }
  out += '"';
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// AppendAmount's text of v, |v| below 10^13 (at most 24 bytes), written at p.
char* PutExactText(char* p, double v) {
  if (v == 0) {
    std::memcpy(p, "0.00", 4);
    return p + 4;
  }
  // Fast path: k / 100 is the double nearest to the two-place text of k, so the text reads
  // back to v exactly when v == k / 100.
  const double k = std::nearbyint(v * 100);
  if (k / 100 == v) {
    auto pf = static_cast<long long>(k);
    if (pf < 0) {
      *p++ = '-';
      pf = -pf;
    }
    p = std::to_chars(p, p + 24, pf / 100).ptr;
    *p++ = '.';
    *p++ = static_cast<char>('0' + pf % 100 / 10);
    *p++ = static_cast<char>('0' + pf % 10);
    return p;
  }
  return fmt::format_to(p, "{}", v);
}

}  // namespace

void AppendAmount(std::string& out, double v) {
  if (std::fabs(v) < 1e13) {
    char text[32];
    out.append(text, PutExactText(text, v));
    return;
  }
  const std::string two = fmt::format("{:.2f}", v);
  double back = 0;
  std::from_chars(two.data(), two.data() + two.size(), back);
  if (back == v) {
    out += two;
    return;
  }
  fmt::format_to(std::back_inserter(out), "{}", v);
}

void AppendShownAmount(std::string& out, double v) { AppendMaskedDigits(out, v, 2); }

bool AmountsShowable(const RowResult& row) {
  constexpr double kLimit = 1e13;
  // Not below the limit: too large, an infinity or no number at all (no comparison holds for
  // it). Every amount is looked at, without a branch for each: first every double of the result
  // at once, two in each comparison, and only where one is not showable the written ones alone.
  auto showable = [](double v) { return std::fabs(v) < kLimit; };
  using Pair = double __attribute__((vector_size(16)));
  using PairBits = std::int64_t __attribute__((vector_size(16)));
  constexpr std::size_t kPairs = sizeof(WageResult) / sizeof(Pair);
  static_assert(sizeof(WageResult) % sizeof(double) == 0);
  const auto* const bytes = reinterpret_cast<const unsigned char*>(&row.result);
  constexpr PairBits kMagnitude = {0x7fffffffffffffff, 0x7fffffffffffffff};  // all but the sign
  constexpr Pair kLimits = {kLimit, kLimit};
  PairBits below = {-1, -1};  // all bits set in a lane while every amount of it is showable
  for (std::size_t i = 0; i < kPairs; ++i) {
    PairBits bits;
    std::memcpy(&bits, bytes + i * sizeof(Pair), sizeof bits);
    Pair magnitude;
    const PairBits masked = bits & kMagnitude;
    std::memcpy(&magnitude, &masked, sizeof magnitude);
    below &= magnitude < kLimits;
  }
  bool all = (below[0] & below[1]) == -1;
  if constexpr (sizeof(WageResult) % sizeof(Pair) != 0) {  // an odd double at the end
    double last = 0;
    std::memcpy(&last, bytes + kPairs * sizeof(Pair), sizeof last);
    all = all && showable(last);
  }
  const bool rest = showable(row.payout) && (!row.netToGross || showable(row.foundGross));
  if (all) [[likely]]
    return rest;
  static const std::vector<double WageResult::*> members = [] {
    std::vector<double WageResult::*> m;
    for (const OutputColumn& c : OutputColumns({}))
      if (c.member) m.push_back(c.member);
    return m;
  }();
  bool written = true;
  for (double WageResult::*m : members) written &= showable(row.result.*m);
  return written && rest;
}

void FillCells(const std::vector<OutputColumn>& columns, const RowOutput& row, std::vector<Cell>& cells) {
  cells.resize(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) cells[i] = CellOf(columns[i], row);
}

namespace {

// Rows are written straight into the output's bytes: room for the longest text of each cell
// first, then the cells, then the rest cut off. An amount of a row takes at most 24 bytes (its
// magnitude is below 10^13), a whole number 20.
constexpr std::size_t kNumberRoom = 24;
// Any amount's text: the 309 digits of the largest double, a sign, a point and two places.
constexpr std::size_t kWideAmountRoom = 320;
// Bytes a cell may write past its end: the bytes before a cell go in copies of 16 (a JSON key in
// two at least), the digits of an amount as a word of 8.
constexpr std::size_t kOvershoot = 32;

// "00" to "99".
constexpr std::array<char, 200> kTwoDigits = [] {
  std::array<char, 200> a{};
  for (int i = 0; i < 100; ++i) {
    a[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    a[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return a;
}();

// The digits of v: below 10^8 as one word of eight with the leading zeros shifted out, else two
// at a time from the end; written in place (no copy of a buffer, which would read back the
// small stores just made).
char* PutWhole(char* p, std::uint64_t v) {
  if (v < 100000000 && std::endian::native == std::endian::little) [[likely]] {
    const std::uint64_t digits = EightDigits(static_cast<std::uint32_t>(v));
    const int leading = std::countr_zero(digits | 1ULL << 56) >> 3;  // zero digits, at most 7
    const std::uint64_t word = (digits + 0x3030303030303030ULL) >> (8 * leading);
    std::memcpy(p, &word, 8);
    return p + 8 - leading;
  }
  std::size_t count = 1;
  for (std::uint64_t bound = 10; count < 20 && v >= bound; bound *= 10) ++count;
  char* const end = p + count;
  char* first = end;
  for (; v >= 100; v /= 100) {
    first -= 2;
    std::memcpy(first, kTwoDigits.data() + 2 * (v % 100), 2);
  }
  if (v >= 10) std::memcpy(first - 2, kTwoDigits.data() + 2 * v, 2);
  else first[-1] = static_cast<char>('0' + v);
  return end;
}

// A whole number; those of rows (lines, trials) are mostly below 10^8 and not negative.
char* PutInt(char* p, long long v) {
  if (v >= 0 && v < 100000000) [[likely]]
    return PutWhole(p, static_cast<std::uint64_t>(v));
  return std::to_chars(p, p + kNumberRoom, v).ptr;
}

char* PutText(char* p, std::string_view s) {
  std::memcpy(p, s.data(), s.size());
  return p + s.size();
}

// n bytes from s, which may be read up to the next multiple of 16: in copies of 16.
[[gnu::always_inline]] inline char* PutPadded(char* p, const char* s, std::size_t n) {
  for (std::size_t i = 0; i < n; i += 16) std::memcpy(p + i, s + i, 16);
  return p + n;
}

// An amount as the screen shows it or, exact, as AppendAmount writes it; with a decimal comma
// when asked.
// The exact form, and the shown form where the two-place path gives nothing: out of line, so
// that the common path keeps no string.
[[gnu::noinline]] char* PutAmountText(char* p, bool exact, double v, bool comma) {
  std::string text;
  if (exact) AppendAmount(text, v);
  else AppendShownAmount(text, v);
  char* const end = PutText(p, text);
  if (comma) std::replace(p, end, '.', ',');
  return end;
}

char* PutAmount(char* p, const ResultLayout& layout, double v, bool comma) {
  if (layout.exact && std::fabs(v) < 1e13) {
    char* const end = PutExactText(p, v);
    if (comma) std::replace(p, end, '.', ',');
    return end;
  }
  if (layout.exact) return PutAmountText(p, true, v, comma);
  if (v == 0) {  // either zero; many amounts of a row are
    std::memcpy(p, comma ? "0,00" : "0.00", 4);
    return p + 4;
  }
  const std::uint64_t q = TwoPlaceHundredthsOrNone(v);
  if (q == kNoTwoPlaceHundredths) [[unlikely]]
    return PutAmountText(p, false, v, comma);
  if (v < 0) *p++ = '-';
  p = PutWhole(p, q / 100);
  *p++ = comma ? ',' : '.';
  std::memcpy(p, kTwoDigits.data() + 2 * (q % 100), 2);
  return p + 2;
}

// Room a cell's text needs at most: CSV doubles its quotes and adds two, JSON writes \u00XX.
std::size_t TextRoom(std::string_view s) { return 6 * s.size() + 2; }

char* PutCsvText(char* p, std::string_view s, char delimiter) {
  bool quote = !s.empty() && (s.front() == ' ' || s.back() == ' ' || s.front() == '\t' || s.back() == '\t');
  for (std::size_t i = 0; i < s.size() && !quote; ++i) {
    const char c = s[i];
    quote = c == delimiter || c == '"' || c == '\r' || c == '\n';
  }
  if (!quote) return PutText(p, s);
  *p++ = '"';
  for (char c : s) {
    if (c == '"') *p++ = '"';
    *p++ = c;
  }
  *p++ = '"';
  return p;
}

char* PutJsonText(char* p, std::string_view s) {
  *p++ = '"';
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      *p++ = '\\';
      *p++ = c;
    } else if (u < 0x20) {
      p = fmt::format_to(p, "\\u{:04x}", u);
    } else {
      *p++ = c;
    }
  }
  *p++ = '"';
  return p;
}

char* PutCsvAmount(char* p, const ResultLayout& layout, double v) {
  // A decimal comma in a comma-separated file needs quotes.
  if (layout.decimalComma && layout.delimiter == ',') {
    char* const open = p++;
    char* const end = PutAmount(p, layout, v, true);
    if (std::find(p, end, ',') == end) {  // no mark to quote
      std::memmove(open, p, static_cast<std::size_t>(end - p));
      return end - 1;
    }
    *open = '"';
    p = end;
    *p++ = '"';
    return p;
  }
  return PutAmount(p, layout, v, layout.decimalComma);
}

// The four digits of each number below 10^4 as the bytes of a little-endian word, the first
// digit in the lowest byte.
constexpr std::array<std::uint32_t, 10000> kFourDigits = [] {
  std::array<std::uint32_t, 10000> a{};
  for (std::uint32_t i = 0; i < 10000; ++i)
    a[i] =
        (0x30 + i / 1000) | (0x30 + i / 100 % 10) << 8 | (0x30 + i / 10 % 10) << 16 | (0x30 + i % 10) << 24;
  return a;
}();

// The amount of q hundredths, q below 10^8: "-" when negative, the whole digits (at least one),
// the mark and two digits. The eight digits of q are one word, its leading zeros shifted out
// (all but the three that "0.0q" needs); the mark and the last two digits are written over the
// last two. Up to 4 bytes past the text may be written.
[[gnu::always_inline]] inline char* PutHundredths(char* p, std::uint32_t q, bool negative, char mark) {
  *p = '-';
  p += negative ? 1 : 0;
  const std::uint32_t high = q / 10000;
  const std::uint64_t ascii = kFourDigits[high] | static_cast<std::uint64_t>(kFourDigits[q - high * 10000])
                                                      << 32;
  const std::uint64_t digits = ascii ^ 0x3030303030303030ULL;
  const int leading = std::countr_zero(digits | 1ULL << 40) >> 3;  // zero digits, at most 5
  const std::uint64_t word = ascii >> (8 * leading);
  std::memcpy(p, &word, 8);
  const int count = 8 - leading;
  const auto tail = static_cast<std::uint32_t>(static_cast<unsigned char>(mark) | (ascii >> 48) << 8);
  std::memcpy(p + count - 2, &tail, 4);
  return p + count + 1;
}

constexpr std::uint64_t kEightDigitHundredths = 100000000;

// The exact text of an amount that is the nearest double to k / 100 for a whole k is the
// two-place text of k (AppendAmount): k, for |k| below 10^8, where it is; false for the others.
[[gnu::always_inline]] inline bool PfennigsOf(double v, std::int64_t& k) {
  const double scaled = v * 100;
  if (!(std::fabs(scaled) < static_cast<double>(kEightDigitHundredths))) [[unlikely]]
    return false;
  constexpr double kRounder = 0x1.8p52;  // adding and taking it away rounds to a whole number
  const double whole = (scaled + kRounder) - kRounder;
  k = static_cast<std::int64_t>(whole);
  return whole / 100 == v;
}

// Whether a finite v is below zero (a minus zero is not).
bool IsNegative(double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  return (bits >> 63) != 0 && (bits << 1) != 0;
}

// An amount cell as the plan writes it: the common amounts in line, the others out of line.
[[gnu::noinline]] char* PutOtherAmount(char* p, const ResultLayout& layout, double v) {
  if (layout.format == Format::Csv) return PutCsvAmount(p, layout, v);
  return PutAmount(p, layout, v, false);
}

// Of the amounts of a layout: exact or shown, the decimal mark, and whether they are quoted (a
// decimal comma in a comma-separated file); taken once for a row, not from the layout for each
// of its amounts.
struct AmountForm {
  bool exact;
  char mark;
  bool quote;
};
AmountForm AmountFormOf(const ResultLayout& layout) {
  const bool comma = layout.format == Format::Csv && layout.decimalComma;
  return {layout.exact, comma ? ',' : '.', comma && layout.delimiter == ','};
}

// Either zero, the most frequent amount, in that form: its text as one word.
template <bool kQuote>
[[gnu::always_inline]] inline char* PutZero(char* p, char mark) {
  if constexpr (kQuote) {
    const char text[8] = {'"', '0', mark, '0', '0', '"'};
    std::memcpy(p, text, 8);
    return p + 6;
  }
  const char text[8] = {'0', mark, '0', '0'};
  std::memcpy(p, text, 8);
  return p + 4;
}

// The amounts of a row of fewer than 10^8 hundredths (shown: TwoPlaceHundredthsOrNone gives
// them; exact: those that are the nearest double of their pfennigs) are written in line, the
// others out of line.
template <bool kQuote>
[[gnu::always_inline]] inline char* PutPlannedAmount(char* p, const ResultLayout& layout, AmountForm form,
                                                     double v) {
  if (v == 0) return PutZero<kQuote>(p, form.mark);
  std::uint64_t q = 0;
  bool negative = false;
  if (form.exact) {
    std::int64_t k = 0;
    if (!PfennigsOf(v, k)) [[unlikely]]
      return PutOtherAmount(p, layout, v);
    negative = k < 0;
    q = static_cast<std::uint64_t>(negative ? -k : k);
  } else {
    q = TwoPlaceHundredthsOrNone(v);
    if (q >= kEightDigitHundredths) [[unlikely]]
      return PutOtherAmount(p, layout, v);
    negative = IsNegative(v);
  }
  if constexpr (std::endian::native != std::endian::little) return PutOtherAmount(p, layout, v);
  if constexpr (kQuote) *p++ = '"';
  p = PutHundredths(p, static_cast<std::uint32_t>(q), negative, form.mark);
  if constexpr (kQuote) *p++ = '"';
  return p;
}

// A cell that is no amount of the result, as the plan writes it (after the bytes before it).
[[gnu::always_inline]] inline char* PutPlannedCell(char* p, const ResultLayout& layout, AmountForm form,
                                                   const RowStep& step, const Cell& c) {
  if (layout.format == Format::Csv) {
    if (c.empty) return p;
    switch (step.kind) {
      case CellKind::Text: return PutCsvText(p, c.text, layout.delimiter);
      case CellKind::Amount:
        return form.quote ? PutPlannedAmount<true>(p, layout, form, c.number)
                          : PutPlannedAmount<false>(p, layout, form, c.number);
      case CellKind::Whole: return PutInt(p, static_cast<long long>(c.number));
      case CellKind::Flag: *p++ = c.number != 0 ? '1' : '0'; return p;
    }
    return p;
  }
  if (c.empty) return PutText(p, "null");
  switch (step.kind) {
    case CellKind::Text: return c.jsonNumber ? PutText(p, c.text) : PutJsonText(p, c.text);
    case CellKind::Amount:
      return form.quote ? PutPlannedAmount<true>(p, layout, form, c.number)
                        : PutPlannedAmount<false>(p, layout, form, c.number);
    case CellKind::Whole: return PutInt(p, static_cast<long long>(c.number));
    case CellKind::Flag: return PutText(p, c.number != 0 ? "true" : "false");
  }
  return p;
}

using KeptKeys = std::vector<std::pair<std::string, std::string>>;

// The bytes before a step's cell. CSV: the delimiter or nothing; JSON: the key, mostly in two
// copies of 16.
template <bool kJson>
[[gnu::always_inline]] inline char* PutBefore(char* p, const char* before, const RowStep& step,
                                              char delimiter) {
  if constexpr (kJson) {
    const char* const from = before + step.before;
    std::memcpy(p, from, 16);
    std::memcpy(p + 16, from + 16, 16);
    if (step.beforeSize > 32) [[unlikely]]
      PutPadded(p + 32, from + 32, step.beforeSize - 32);
  } else {
    *p = delimiter;
  }
  return p + step.beforeSize;
}

// A row of cells cellAt(i), one per column, as the layout's plan writes it: CSV or JSON Lines.
// kept: the kept keys of a JSON line, written in the place of the Kept column (without them, as
// a cell). amounts: where the amount cells of the Result columns are taken from straight away
// (they are the most cells of a row); without them, from cellAt as every other cell.
// Room for the whole row is made at once: the plan's, and that of the texts of this row. A JSON
// row writes a comma before each key and puts its brace over the first. Returns the row's end.
template <bool kJson, bool kQuote, class CellAt>
[[gnu::always_inline]] inline char* PutPlannedRow(char* const first, const ResultLayout& layout,
                                                  CellAt&& cellAt, const KeptKeys* kept,
                                                  const WageResult* amounts) {
  const RowPlan& plan = layout.plan;
  char* p = first;
  const char* const before = plan.before.data();
  const AmountForm form = AmountFormOf(layout);
  const char delimiter = layout.delimiter;
  for (const RowStep& step : plan.steps) {
    if (step.source == ColumnSource::Result && amounts) {
      p = PutBefore<kJson>(p, before, step, delimiter);
      p = PutPlannedAmount<kQuote>(p, layout, form, amounts->*step.member);
      continue;
    }
    if (step.source == ColumnSource::Kept && kept) {
      for (const auto& [key, value] : *kept) {
        *p++ = ',';
        p = PutJsonText(p, key);
        *p++ = ':';
        p = PutText(p, value);
      }
      continue;
    }
    const Cell c = cellAt(step.column);
    if (kJson && c.empty && step.optional) continue;
    p = PutBefore<kJson>(p, before, step, delimiter);
    p = PutPlannedCell(p, layout, form, step, c);
  }
  if constexpr (kJson) {
    if (p == first) *p++ = '{';
    else *first = '{';
    *p++ = '}';
  }
  *p++ = '\n';
  return p;
}

// The row written into a buffer on the stack where it fits (most rows), then appended; else
// into the output itself, made large enough first (which fills it).
// wide: amounts of any magnitude may be among the cells (not only those below 10^13). texts:
// the bytes of the row's texts together, or more (none of the kept keys when they are given).
template <class CellAt>
void PutRow(std::string& out, const ResultLayout& layout, CellAt&& cellAt, const KeptKeys* kept,
            const WageResult* amounts, bool wide, std::size_t texts) {
  const RowPlan& plan = layout.plan;
  std::size_t room = plan.room + kOvershoot + (wide ? plan.amounts * kWideAmountRoom : 0) +
                     TextRoom(std::string_view()) * plan.texts.size() + 6 * texts;
  if (kept)
    for (const auto& [key, value] : *kept) room += 2 + TextRoom(key) + value.size();
  const bool json = layout.format == Format::Jsonl;
  const bool quote = AmountFormOf(layout).quote;
  const auto put = [&](char* first) {
    if (json) return PutPlannedRow<true, false>(first, layout, cellAt, kept, amounts);
    if (quote) return PutPlannedRow<false, true>(first, layout, cellAt, kept, amounts);
    return PutPlannedRow<false, false>(first, layout, cellAt, kept, amounts);
  };
  constexpr std::size_t kBuffer = 4096;
  if (room <= kBuffer) [[likely]] {
    char buffer[kBuffer];
    out.append(buffer, static_cast<std::size_t>(put(buffer) - buffer));
    return;
  }
  const std::size_t at = out.size();
  out.resize(at + room);
  char* const first = out.data() + at;
  out.resize(at + static_cast<std::size_t>(put(first) - first));
}

// The cells of a row, each made as it is written (in line, like CellOf).
struct CellsOfRow {
  const ResultLayout& layout;
  const RowOutput& row;
  [[gnu::always_inline]] Cell operator()(std::size_t i) const { return CellOf(layout.columns[i], row); }
};

// A sheet's cell: an amount as the number of its CSV text, a flag as 1 or 0.
void AppendSheetCell(std::string& out, const ResultLayout& layout, CellKind kind, const Cell& c) {
  if (c.empty) {
    AppendXlsxEmpty(out);
    return;
  }
  switch (kind) {
    case CellKind::Text: AppendXlsxText(out, c.text); break;
    case CellKind::Amount: {
      std::string shown;  // short enough to stay in the string itself
      if (layout.exact) AppendAmount(shown, c.number);
      else AppendShownAmount(shown, c.number);
      AppendXlsxAmountText(out, shown);
      break;
    }
    case CellKind::Whole: AppendXlsxInteger(out, static_cast<long long>(c.number)); break;
    case CellKind::Flag: AppendXlsxInteger(out, c.number != 0 ? 1 : 0); break;
  }
}

}  // namespace

void PlanRows(ResultLayout& layout) {
  RowPlan& plan = layout.plan;
  plan = RowPlan{};
  const bool csv = layout.format == Format::Csv;
  for (std::size_t i = 0; i < layout.columns.size(); ++i) {
    const OutputColumn& column = layout.columns[i];
    if (csv && column.source == ColumnSource::Kept) continue;  // JSON Lines only
    RowStep step{i, column.kind, column.source, column.optional, column.member};
    step.before = static_cast<std::uint32_t>(plan.before.size());
    if (csv) {
      if (!plan.steps.empty()) plan.before += layout.delimiter;
    } else {
      const std::string_view name = ColumnName(column, layout.language);
      std::string key(TextRoom(name) + 2, '\0');
      char* const start = key.data();
      char* p = start;
      *p++ = ',';
      p = PutJsonText(p, name);
      *p++ = ':';
      plan.before.append(start, p);
    }
    step.beforeSize = static_cast<std::uint32_t>(plan.before.size() - step.before);
    if (column.kind == CellKind::Text) plan.texts.push_back(plan.steps.size());
    // Room for the value: a text's is added for each row; a number's, quoted, or null.
    plan.room += step.beforeSize + (column.kind == CellKind::Text ? 4 : kNumberRoom + 2);
    if (column.kind == CellKind::Amount) ++plan.amounts;
    plan.steps.push_back(step);
    plan.before.append(16 - plan.before.size() % 16, '\0');  // every copy of 16 stays inside
  }
  plan.before.append(32, '\0');  // for the two copies of the last
  plan.room += 3;                // a brace at each end, the line end
  plan.made = true;
}

void AppendHeader(std::string& out, const ResultLayout& layout) {
  if (layout.format == Format::Xlsx) {
    for (const OutputColumn& c : layout.columns) AppendXlsxText(out, ColumnName(c, layout.language));
    AppendXlsxRowEnd(out);
    return;
  }
  if (layout.format != Format::Csv) return;
  bool first = true;
  for (const OutputColumn& column : layout.columns) {
    if (column.source == ColumnSource::Kept) continue;  // JSON Lines only
    if (!first) out += layout.delimiter;
    first = false;
    AppendCsvText(out, ColumnName(column, layout.language), layout.delimiter);
  }
  out += '\n';
}

void AppendRow(std::string& out, const ResultLayout& layout, const std::vector<Cell>& cells) {
  if (layout.format == Format::Xlsx) {
    for (std::size_t i = 0; i < layout.columns.size(); ++i)
      AppendSheetCell(out, layout, layout.columns[i].kind, i < cells.size() ? cells[i] : Cell{});
    AppendXlsxRowEnd(out);
    return;
  }
  if (!layout.plan.made) {
    ResultLayout planned = layout;
    PlanRows(planned);
    return AppendRow(out, planned, cells);
  }
  const auto cellAt = [&](std::size_t i) { return i < cells.size() ? cells[i] : Cell{}; };
  std::size_t texts = 0;
  for (const std::size_t s : layout.plan.texts) texts += cellAt(layout.plan.steps[s].column).text.size();
  PutRow(out, layout, cellAt, nullptr, nullptr, true, texts);
}

// The same as above with each cell made as it is written; the amounts, most cells of a row,
// straight from the result (as CellOf has them).
void AppendRow(std::string& out, const ResultLayout& layout, const RowOutput& row) {
  if (layout.format == Format::Xlsx) {
    for (const OutputColumn& column : layout.columns)
      AppendSheetCell(out, layout, column.kind, CellOf(column, row));
    AppendXlsxRowEnd(out);
    return;
  }
  if (!layout.plan.made) {
    ResultLayout planned = layout;
    PlanRows(planned);
    return AppendRow(out, planned, row);
  }
  static const std::vector<std::pair<std::string, std::string>> kNone;
  const bool ok = row.status == RowStatus::Ok && row.result;
  // Every text a cell of the row may hold, the longest status among them.
  std::size_t texts = row.file.size() + StatusText(RowStatus::Unreachable).size() + row.message.size();
  if (row.id) texts += row.id->text.size();
  if (row.copied)
    for (const std::string& c : *row.copied) texts += c.size();
  PutRow(out, layout, CellsOfRow{layout, row}, row.kept ? row.kept : &kNone,
         ok ? &row.result->result : nullptr, ok && !row.showable, texts);
}

void AppendJsonString(std::string& out, std::string_view text) {
  const std::size_t from = out.size();
  out.resize(from + TextRoom(text));
  char* const first = out.data();
  out.resize(static_cast<std::size_t>(PutJsonText(first + from, text) - first));
}

}  // namespace zebri::batch
