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

void AppendInt(std::string& out, long long v) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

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

}  // namespace

void AppendAmount(std::string& out, double v) {
  if (v == 0) {
    out += "0.00";
    return;
  }
  // Fast path: k / 100 is the double nearest to the two-place text of k, so the text reads
  // back to v exactly when v == k / 100.
  if (std::fabs(v) < 1e13) {
    const double k = std::nearbyint(v * 100);
    if (k / 100 == v) {
      auto pf = static_cast<long long>(k);
      if (pf < 0) {
        out += '-';
        pf = -pf;
      }
      AppendInt(out, pf / 100);
      out += '.';
      out += static_cast<char>('0' + pf % 100 / 10);
      out += static_cast<char>('0' + pf % 10);
      return;
    }
  } else {
    const std::string two = fmt::format("{:.2f}", v);
    double back = 0;
    std::from_chars(two.data(), two.data() + two.size(), back);
    if (back == v) {
      out += two;
      return;
    }
  }
  fmt::format_to(std::back_inserter(out), "{}", v);
}

void AppendShownAmount(std::string& out, double v) { AppendMaskedDigits(out, v, 2); }

bool AmountsShowable(const RowResult& row) {
  constexpr double kLimit = 1e13;
  static const std::vector<double WageResult::*> members = [] {
    std::vector<double WageResult::*> m;
    for (const OutputColumn& c : OutputColumns({}))
      if (c.member) m.push_back(c.member);
    return m;
  }();
  // Not below the limit: too large, an infinity or no number at all. Every amount is looked at,
  // without a branch for each.
  auto showable = [](double v) { return std::fabs(v) < kLimit; };
  bool all = true;
  for (double WageResult::*m : members) all &= showable(row.result.*m);
  return all && showable(row.payout) && (!row.netToGross || showable(row.foundGross));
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
// Bytes a cell may write past its end: the bytes before a cell go in copies of 16, the digits of
// an amount as a word of 8.
constexpr std::size_t kOvershoot = 16;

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

char* PutInt(char* p, long long v) { return std::to_chars(p, p + kNumberRoom, v).ptr; }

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

// The amount of k hundredths, |k| below 10^8: "-" when negative, the whole digits (at least one),
// the mark and two digits. The eight digits of |k| are one word, its leading zeros shifted out
// (all but the three that "0.0k" needs); the mark and the last two digits are written over the
// last two. Up to 2 bytes past the text may be written.
[[gnu::always_inline]] inline char* PutHundredths(char* p, std::int64_t k, char mark) {
  *p = '-';
  p += k < 0 ? 1 : 0;
  const std::uint64_t digits = EightDigits(static_cast<std::uint32_t>(k < 0 ? -k : k));
  const int leading = std::countr_zero(digits | 1ULL << 40) >> 3;  // zero digits, at most 5
  const std::uint64_t ascii = digits + 0x3030303030303030ULL;
  const std::uint64_t word = ascii >> (8 * leading);
  std::memcpy(p, &word, 8);
  const int count = 8 - leading;
  const auto tail = static_cast<std::uint32_t>(static_cast<unsigned char>(mark) | (ascii >> 48) << 8);
  std::memcpy(p + count - 2, &tail, 4);
  return p + count + 1;
}

// The text of an amount that is the nearest double to k / 100 for a whole k below 10^8 in
// magnitude: then its shown text and its exact one are both the two-place text of k (the
// decimal form of 16 digits keeps at least one digit after the hundredths, and lies within a
// unit of its last digit of k's). Most amounts of a row are; false for the others.
[[gnu::always_inline]] inline bool PfennigsOf(double v, std::int64_t& k) {
  const double scaled = v * 100;
  if (!(std::fabs(scaled) < 1e8)) [[unlikely]]
    return false;
  constexpr double kRounder = 0x1.8p52;  // adding and taking it away rounds to a whole number
  const double whole = (scaled + kRounder) - kRounder;
  k = static_cast<std::int64_t>(whole);
  return whole / 100 == v;
}

// An amount cell as the plan writes it: the common amounts in line, the others out of line.
[[gnu::noinline]] char* PutOtherAmount(char* p, const ResultLayout& layout, double v) {
  if (layout.format == Format::Csv) return PutCsvAmount(p, layout, v);
  return PutAmount(p, layout, v, false);
}

// The decimal mark of the amounts of a layout, and whether they are quoted (a decimal comma in
// a comma-separated file): taken once for a row, not from the layout for each of its amounts.
struct AmountForm {
  char mark;
  bool quote;
};
AmountForm AmountFormOf(const ResultLayout& layout) {
  const bool comma = layout.format == Format::Csv && layout.decimalComma;
  return {comma ? ',' : '.', comma && layout.delimiter == ','};
}

[[gnu::always_inline]] inline char* PutPlannedAmount(char* p, const ResultLayout& layout, AmountForm form,
                                                     double v) {
  std::int64_t k = 0;
  if (!PfennigsOf(v, k) || std::endian::native != std::endian::little) [[unlikely]]
    return PutOtherAmount(p, layout, v);
  *p = '"';
  p += form.quote ? 1 : 0;
  p = PutHundredths(p, k, form.mark);
  *p = '"';
  return p + (form.quote ? 1 : 0);
}

// A cell that is no amount of the result, as the plan writes it (after the bytes before it).
char* PutPlannedCell(char* p, const ResultLayout& layout, const RowStep& step, const Cell& c) {
  const AmountForm form = AmountFormOf(layout);
  if (layout.format == Format::Csv) {
    if (c.empty) return p;
    switch (step.kind) {
      case CellKind::Text: return PutCsvText(p, c.text, layout.delimiter);
      case CellKind::Amount: return PutPlannedAmount(p, layout, form, c.number);
      case CellKind::Whole: return PutInt(p, static_cast<long long>(c.number));
      case CellKind::Flag: *p++ = c.number != 0 ? '1' : '0'; return p;
    }
    return p;
  }
  if (c.empty) return PutText(p, "null");
  switch (step.kind) {
    case CellKind::Text: return c.jsonNumber ? PutText(p, c.text) : PutJsonText(p, c.text);
    case CellKind::Amount: return PutPlannedAmount(p, layout, form, c.number);
    case CellKind::Whole: return PutInt(p, static_cast<long long>(c.number));
    case CellKind::Flag: return PutText(p, c.number != 0 ? "true" : "false");
  }
  return p;
}

using KeptKeys = std::vector<std::pair<std::string, std::string>>;

// A row of cells cellAt(i), one per column, as the layout's plan writes it.
// kept: the kept keys of a JSON line, written in the place of the Kept column (without them, as
// a cell). amounts: where the amount cells of the Result columns are taken from straight away
// (they are the most cells of a row); without them, from cellAt as every other cell.
// Room for the whole row is made at once: the plan's, and that of the texts of this row. A JSON
// row writes a comma before each key and puts its brace over the first.
template <class CellAt>
[[gnu::always_inline]] inline void PutPlannedRow(std::string& out, const ResultLayout& layout,
                                                 CellAt&& cellAt, const KeptKeys* kept,
                                                 const WageResult* amounts) {
  const RowPlan& plan = layout.plan;
  const bool json = layout.format == Format::Jsonl;
  std::size_t room = plan.room;
  for (const std::size_t s : plan.texts) {
    const RowStep& step = plan.steps[s];
    if (step.source == ColumnSource::Kept && kept) {
      for (const auto& [key, value] : *kept) room += 2 + TextRoom(key) + value.size();
    } else {
      room += TextRoom(cellAt(step.column).text);
    }
  }
  const std::size_t at = out.size();
  out.resize(at + room + kOvershoot);
  char* const first = out.data() + at;
  char* p = first;
  const char* const before = plan.before.data();
  const AmountForm form = AmountFormOf(layout);
  for (const RowStep& step : plan.steps) {
    if (step.source == ColumnSource::Result && amounts) {
      p = PutPadded(p, before + step.before, step.beforeSize);
      p = PutPlannedAmount(p, layout, form, amounts->*step.member);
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
    if (json && c.empty && step.optional) continue;
    p = PutPadded(p, before + step.before, step.beforeSize);
    p = PutPlannedCell(p, layout, step, c);
  }
  if (json) {
    if (p == first) *p++ = '{';
    else *first = '{';
    *p++ = '}';
  }
  *p++ = '\n';
  out.resize(static_cast<std::size_t>(p - out.data()));
}

template <class CellAt>
void PutRow(std::string& out, const ResultLayout& layout, CellAt&& cellAt, const KeptKeys* kept,
            const WageResult* amounts) {
  if (layout.plan.made) return PutPlannedRow(out, layout, cellAt, kept, amounts);
  ResultLayout planned = layout;
  PlanRows(planned);
  PutPlannedRow(out, planned, cellAt, kept, amounts);
}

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
    plan.steps.push_back(step);
    plan.before.append(16 - plan.before.size() % 16, '\0');  // every copy of 16 stays inside
  }
  plan.room += 3;  // a brace at each end, the line end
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
  PutRow(
      out, layout, [&](std::size_t i) { return i < cells.size() ? cells[i] : Cell{}; }, nullptr, nullptr);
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
  static const std::vector<std::pair<std::string, std::string>> kNone;
  PutRow(
      out, layout, [&](std::size_t i) { return CellOf(layout.columns[i], row); },
      row.kept ? row.kept : &kNone,
      row.status == RowStatus::Ok && row.result ? &row.result->result : nullptr);
}

void AppendJsonString(std::string& out, std::string_view text) {
  const std::size_t from = out.size();
  out.resize(from + TextRoom(text));
  char* const first = out.data();
  out.resize(static_cast<std::size_t>(PutJsonText(first + from, text) - first));
}

}  // namespace zebri::batch
