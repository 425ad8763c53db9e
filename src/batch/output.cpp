// Writing result rows into a buffer.
#include "batch/output.h"

#include <charconv>
#include <cmath>
#include <iterator>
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

void AppendJsonText(std::string& out, std::string_view s) {
  out += '"';
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      fmt::format_to(std::back_inserter(out), "\\u{:04x}", u);
    } else {
      out += c;
    }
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
  for (std::size_t i = 0; i < columns.size(); ++i) cells[i] = CellOf(columns[i], row);
}

namespace {

void AppendCsvAmount(std::string& out, const ResultLayout& layout, double v) {
  const std::size_t from = out.size();
  if (layout.exact) AppendAmount(out, v);
  else AppendShownAmount(out, v);
  if (!layout.decimalComma) return;
  const std::size_t point = out.find('.', from);
  if (point != std::string::npos) out[point] = ',';
  // A decimal comma in a comma-separated file needs quotes.
  if (layout.delimiter == ',' && point != std::string::npos) {
    out.insert(from, 1, '"');
    out += '"';
  }
}

void AppendJsonAmount(std::string& out, const ResultLayout& layout, double v) {
  if (layout.exact) AppendAmount(out, v);
  else AppendShownAmount(out, v);
}

void AppendCsvCell(std::string& out, const ResultLayout& layout, CellKind kind, const Cell& c) {
  if (c.empty) return;
  switch (kind) {
    case CellKind::Text: AppendCsvText(out, c.text, layout.delimiter); break;
    case CellKind::Amount: AppendCsvAmount(out, layout, c.number); break;
    case CellKind::Whole: AppendInt(out, static_cast<long long>(c.number)); break;
    case CellKind::Flag: out += c.number != 0 ? '1' : '0'; break;
  }
}

// Key and value; false for an empty cell whose key is left out.
bool AppendJsonCell(std::string& out, const ResultLayout& layout, const OutputColumn& column, const Cell& c,
                    bool first) {
  if (c.empty && column.optional) return false;
  if (!first) out += ',';
  AppendJsonText(out, ColumnName(column, layout.language));
  out += ':';
  if (c.empty) {
    out += "null";
    return true;
  }
  switch (column.kind) {
    case CellKind::Text:
      if (c.jsonNumber) out += c.text;
      else AppendJsonText(out, c.text);
      break;
    case CellKind::Amount: AppendJsonAmount(out, layout, c.number); break;
    case CellKind::Whole: AppendInt(out, static_cast<long long>(c.number)); break;
    case CellKind::Flag: out += c.number != 0 ? "true" : "false"; break;
  }
  return true;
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
  const std::size_t n = layout.columns.size();
  if (layout.format == Format::Xlsx) {
    for (std::size_t i = 0; i < n; ++i)
      AppendSheetCell(out, layout, layout.columns[i].kind, i < cells.size() ? cells[i] : Cell{});
    AppendXlsxRowEnd(out);
    return;
  }
  if (layout.format == Format::Csv) {
    bool first = true;
    for (std::size_t i = 0; i < n; ++i) {
      if (layout.columns[i].source == ColumnSource::Kept) continue;
      if (!first) out += layout.delimiter;
      first = false;
      if (i < cells.size()) AppendCsvCell(out, layout, layout.columns[i].kind, cells[i]);
    }
    out += '\n';
    return;
  }
  out += '{';
  bool first = true;
  for (std::size_t i = 0; i < n; ++i)
    if (AppendJsonCell(out, layout, layout.columns[i], i < cells.size() ? cells[i] : Cell{}, first))
      first = false;
  out += "}\n";
}

// The same as above with each cell made as it is written.
// Flattened: the delimiters and cells of every row are written here.
[[gnu::flatten]] void AppendRow(std::string& out, const ResultLayout& layout, const RowOutput& row) {
  if (layout.format == Format::Xlsx) {
    for (const OutputColumn& column : layout.columns)
      AppendSheetCell(out, layout, column.kind, CellOf(column, row));
    AppendXlsxRowEnd(out);
    return;
  }
  if (layout.format == Format::Csv) {
    const bool ok = row.status == RowStatus::Ok && row.result;
    const char d = layout.delimiter;
    bool first = true;
    for (const OutputColumn& column : layout.columns) {
      if (column.source == ColumnSource::Kept) continue;  // JSON Lines only
      if (!first) out += d;
      first = false;
      // The amounts, most cells of a row, straight from the result (as CellOf has them).
      if (column.source == ColumnSource::Result) {
        if (ok) AppendCsvAmount(out, layout, row.result->result.*column.member);
      } else {
        AppendCsvCell(out, layout, column.kind, CellOf(column, row));
      }
    }
    out += '\n';
    return;
  }
  out += '{';
  bool first = true;
  for (const OutputColumn& column : layout.columns) {
    if (column.source == ColumnSource::Kept) {
      for (const auto& [key, value] :
           row.kept ? *row.kept : std::vector<std::pair<std::string, std::string>>{}) {
        if (!first) out += ',';
        first = false;
        AppendJsonText(out, key);
        out += ':';
        out += value;
      }
    } else if (AppendJsonCell(out, layout, column, CellOf(column, row), first)) {
      first = false;
    }
  }
  out += "}\n";
}

void AppendJsonString(std::string& out, std::string_view text) { AppendJsonText(out, text); }

}  // namespace zebri::batch
