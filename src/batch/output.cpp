// Writing result rows into a buffer.
#include "batch/output.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

#include <fmt/format.h>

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
  auto showable = [](double v) { return std::isfinite(v) && std::fabs(v) < kLimit; };
  for (double WageResult::*m : members)
    if (!showable(row.result.*m)) return false;
  return showable(row.payout) && (!row.netToGross || showable(row.foundGross));
}

void FillCells(const std::vector<OutputColumn>& columns, const RowOutput& row, std::vector<Cell>& cells) {
  cells.resize(columns.size());
  const RowResult* result = row.result;
  const bool ok = row.status == RowStatus::Ok && result;
  const bool search = result && result->netToGross;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const OutputColumn& column = columns[i];
    Cell& c = cells[i];
    c.jsonNumber = false;
    switch (column.source) {
      case ColumnSource::File: c = {row.file, 0, false, false}; break;
      case ColumnSource::Line: c = {{}, static_cast<double>(row.line), false, false}; break;
      case ColumnSource::Status: c = {StatusText(row.status), 0, false, false}; break;
      case ColumnSource::Id:
        c.empty = !(row.id && row.id->given);
        if (!c.empty) {
          c.text = row.id->text;
          c.jsonNumber = row.id->number;
        }
        break;
      case ColumnSource::Copied:
        c.empty = false;
        c.text = row.copied && static_cast<std::size_t>(column.copied) < row.copied->size()
                     ? std::string_view((*row.copied)[static_cast<std::size_t>(column.copied)])
                     : std::string_view();
        break;
      case ColumnSource::Result:
        c.empty = !ok;
        if (ok) c.number = result->result.*column.member;
        break;
      case ColumnSource::Payout:
        c.empty = !ok;
        if (ok) c.number = result->payout;
        break;
      case ColumnSource::FoundGross:
        c.empty = !(ok && search);
        if (!c.empty) c.number = result->foundGross;
        break;
      case ColumnSource::Trials:
        c.empty = !search;
        if (search) c.number = result->trials;
        break;
      case ColumnSource::Reachable:
        c.empty = !search;
        if (search) c.number = result->reachable ? 1 : 0;
        break;
      case ColumnSource::Message:
        c.empty = row.message.empty();
        c.text = row.message;
        break;
    }
  }
}

namespace {

// Rows are written straight into the output's bytes: room for the longest text of each cell
// first, then the cells, then the rest cut off. An amount of a row takes at most 24 bytes (its
// magnitude is below 10^13), a whole number 20.
constexpr std::size_t kNumberRoom = 24;

// "00" to "99".
constexpr std::array<char, 200> kTwoDigits = [] {
  std::array<char, 200> a{};
  for (int i = 0; i < 100; ++i) {
    a[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    a[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return a;
}();

char* PutInt(char* p, long long v) { return std::to_chars(p, p + kNumberRoom, v).ptr; }

char* PutText(char* p, std::string_view s) {
  std::memcpy(p, s.data(), s.size());
  return p + s.size();
}

// An amount as the screen shows it or, exact, as AppendAmount writes it; with a decimal comma
// when asked.
char* PutAmount(char* p, const ResultLayout& layout, double v, bool comma) {
  char* const from = p;
  if (v == 0 && !layout.exact) {  // either zero; many amounts of a row are
    std::memcpy(p, comma ? "0,00" : "0.00", 4);
    return p + 4;
  }
  if (const std::optional<std::uint64_t> q = layout.exact ? std::nullopt : TwoPlaceHundredths(v)) [[likely]] {
    if (v < 0) *p++ = '-';
    p = PutInt(p, static_cast<long long>(*q / 100));
    *p++ = comma ? ',' : '.';
    std::memcpy(p, kTwoDigits.data() + 2 * (*q % 100), 2);
    return p + 2;
  }
  std::string text;
  if (layout.exact) AppendAmount(text, v);
  else AppendShownAmount(text, v);
  p = PutText(p, text);
  if (comma) std::replace(from, p, '.', ',');
  return p;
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

void AppendCsvRow(std::string& out, const ResultLayout& layout, const std::vector<Cell>& cells) {
  const char d = layout.delimiter;
  std::size_t room = 1;
  for (std::size_t i = 0; i < cells.size(); ++i)
    room += 1 + (layout.columns[i].kind == CellKind::Text ? TextRoom(cells[i].text) : kNumberRoom);
  const std::size_t from = out.size();
  out.resize(from + room);
  char* const start = out.data();
  char* p = start + from;
  // A decimal comma in a comma-separated file needs quotes.
  const bool quoteAmounts = layout.decimalComma && d == ',';
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) *p++ = d;
    const Cell& c = cells[i];
    if (c.empty) continue;
    switch (layout.columns[i].kind) {
      case CellKind::Text: p = PutCsvText(p, c.text, d); break;
      case CellKind::Amount:
        if (quoteAmounts) {
          char* const open = p++;
          char* const end = PutAmount(p, layout, c.number, true);
          if (std::find(p, end, ',') == end) {  // no mark to quote
            std::memmove(open, p, static_cast<std::size_t>(end - p));
            p = end - 1;
          } else {
            *open = '"';
            p = end;
            *p++ = '"';
          }
        } else {
          p = PutAmount(p, layout, c.number, layout.decimalComma);
        }
        break;
      case CellKind::Whole: p = PutInt(p, static_cast<long long>(c.number)); break;
      case CellKind::Flag: *p++ = c.number != 0 ? '1' : '0'; break;
    }
  }
  *p++ = '\n';
  out.resize(static_cast<std::size_t>(p - start));
}

void AppendJsonRow(std::string& out, const ResultLayout& layout, const std::vector<Cell>& cells) {
  std::size_t room = 3;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const OutputColumn& column = layout.columns[i];
    room += 2 + TextRoom(ColumnName(column, layout.language)) +
            (column.kind == CellKind::Text ? TextRoom(cells[i].text) : kNumberRoom);
  }
  const std::size_t from = out.size();
  out.resize(from + room);
  char* const start = out.data();
  char* p = start + from;
  *p++ = '{';
  bool first = true;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const Cell& c = cells[i];
    const OutputColumn& column = layout.columns[i];
    if (c.empty && column.optional) continue;
    if (!first) *p++ = ',';
    first = false;
    p = PutJsonText(p, ColumnName(column, layout.language));
    *p++ = ':';
    if (c.empty) {
      p = PutText(p, "null");
      continue;
    }
    switch (column.kind) {
      case CellKind::Text: p = c.jsonNumber ? PutText(p, c.text) : PutJsonText(p, c.text); break;
      case CellKind::Amount: p = PutAmount(p, layout, c.number, false); break;
      case CellKind::Whole: p = PutInt(p, static_cast<long long>(c.number)); break;
      case CellKind::Flag: p = PutText(p, c.number != 0 ? "true" : "false"); break;
    }
  }
  *p++ = '}';
  *p++ = '\n';
  out.resize(static_cast<std::size_t>(p - start));
}

}  // namespace

void AppendHeader(std::string& out, const ResultLayout& layout) {
  if (layout.format != Format::Csv) return;
  for (std::size_t i = 0; i < layout.columns.size(); ++i) {
    if (i > 0) out += layout.delimiter;
    AppendCsvText(out, ColumnName(layout.columns[i], layout.language), layout.delimiter);
  }
  out += '\n';
}

void AppendRow(std::string& out, const ResultLayout& layout, const std::vector<Cell>& cells) {
  if (layout.format == Format::Csv) AppendCsvRow(out, layout, cells);
  else AppendJsonRow(out, layout, cells);
}

}  // namespace zebri::batch
