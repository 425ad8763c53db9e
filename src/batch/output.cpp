// Writing result rows into a buffer.
#include "batch/output.h"

#include <charconv>
#include <cmath>
#include <iterator>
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

void AppendCsvRow(std::string& out, const ResultLayout& layout, const std::vector<Cell>& cells) {
  const char d = layout.delimiter;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += d;
    const Cell& c = cells[i];
    if (c.empty) continue;
    switch (layout.columns[i].kind) {
      case CellKind::Text: AppendCsvText(out, c.text, d); break;
      case CellKind::Amount: AppendCsvAmount(out, layout, c.number); break;
      case CellKind::Whole: AppendInt(out, static_cast<long long>(c.number)); break;
      case CellKind::Flag: out += c.number != 0 ? '1' : '0'; break;
    }
  }
  out += '\n';
}

void AppendJsonRow(std::string& out, const ResultLayout& layout, const std::vector<Cell>& cells) {
  out += '{';
  bool first = true;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const Cell& c = cells[i];
    const OutputColumn& column = layout.columns[i];
    if (c.empty && column.optional) continue;
    if (!first) out += ',';
    first = false;
    AppendJsonText(out, ColumnName(column, layout.language));
    out += ':';
    if (c.empty) {
      out += "null";
      continue;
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
  }
  out += "}\n";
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
