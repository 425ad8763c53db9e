// Writing result rows into a buffer.
#include "batch/output.h"

#include <charconv>
#include <cmath>
#include <iterator>

#include <fmt/format.h>

#include "text/number_text.h"

namespace zebri::batch {

namespace {

// The result fields in output order.
struct ResultField {
  std::string_view name;
  double WageResult::*member;
};

constexpr ResultField kResultFields[] = {
    {"annualTaxWage", &WageResult::annualTaxWage},
    {"employeeAllowance", &WageResult::employeeAllowance},
    {"specialExpenseAllowance", &WageResult::specialExpenseAllowance},
    {"provisionAllowance", &WageResult::provisionAllowance},
    {"householdAllowance", &WageResult::householdAllowance},
    {"childAllowanceTotal", &WageResult::childAllowanceTotal},
    {"classSixDeduction", &WageResult::classSixDeduction},
    {"taxableIncome", &WageResult::taxableIncome},
    {"annualTax", &WageResult::annualTax},
    {"wageTax", &WageResult::wageTax},
    {"churchChildReduction", &WageResult::churchChildReduction},
    {"churchTax", &WageResult::churchTax},
    {"pensionCeiling", &WageResult::pensionCeiling},
    {"healthCeiling", &WageResult::healthCeiling},
    {"healthBase", &WageResult::healthBase},
    {"pensionBase", &WageResult::pensionBase},
    {"unemploymentBase", &WageResult::unemploymentBase},
    {"healthContribution", &WageResult::healthContribution},
    {"pensionContribution", &WageResult::pensionContribution},
    {"unemploymentContribution", &WageResult::unemploymentContribution},
    {"chamberBase", &WageResult::chamberBase},
    {"chamberLevy", &WageResult::chamberLevy},
    {"netWage", &WageResult::netWage},
};

void AppendInt(std::string& out, long long v) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

// RFC 4180: quoted when it holds the delimiter, a quote, a line end or outer blanks.
void AppendCsvText(std::string& out, std::string_view s, char delimiter) {
  const char special[] = {delimiter, '"', '\r', '\n', '\0'};
  const bool quote =
      s.find_first_of(special) != std::string_view::npos ||
      (!s.empty() && (s.front() == ' ' || s.back() == ' ' || s.front() == '\t' || s.back() == '\t'));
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
  auto showable = [](double v) { return std::isfinite(v) && std::fabs(v) < kLimit; };
  for (const ResultField& f : kResultFields)
    if (!showable(row.result.*f.member)) return false;
  return showable(row.payout) && (!row.netToGross || showable(row.foundGross));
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

void AppendCsvRow(std::string& out, const ResultLayout& layout, const RowId& id, const RowResult& row) {
  const char d = layout.delimiter;
  if (layout.withIdColumn) {
    AppendCsvText(out, id.text, d);
    out += d;
  }
  for (const ResultField& f : kResultFields) {
    AppendCsvAmount(out, layout, row.result.*f.member);
    out += d;
  }
  AppendCsvAmount(out, layout, row.payout);
  out += d;
  if (row.netToGross) {
    AppendCsvAmount(out, layout, row.foundGross);
    out += d;
    AppendInt(out, row.trials);
    out += d;
    out += row.reachable ? '1' : '0';
  } else {
    out += d;
    out += d;
  }
  out += '\n';
}

void AppendJsonRow(std::string& out, const ResultLayout& layout, const RowId& id, const RowResult& row) {
  out += '{';
  if (id.given) {
    out += "\"id\":";
    if (id.number) out += id.text;
    else AppendJsonText(out, id.text);
    out += ',';
  }
  for (const ResultField& f : kResultFields) {
    out += '"';
    out += f.name;
    out += "\":";
    AppendJsonAmount(out, layout, row.result.*f.member);
    out += ',';
  }
  out += "\"payout\":";
  AppendJsonAmount(out, layout, row.payout);
  if (row.netToGross) {
    out += ",\"foundGross\":";
    AppendJsonAmount(out, layout, row.foundGross);
    out += ",\"trials\":";
    AppendInt(out, row.trials);
    out += row.reachable ? ",\"reachable\":true" : ",\"reachable\":false";
  }
  out += "}\n";
}

}  // namespace

void AppendHeader(std::string& out, const ResultLayout& layout) {
  if (layout.format != Format::Csv) return;
  const char d = layout.delimiter;
  if (layout.withIdColumn) {
    out += "id";
    out += d;
  }
  for (const ResultField& f : kResultFields) {
    out += f.name;
    out += d;
  }
  for (const char* name : {"payout", "foundGross", "trials"}) {
    out += name;
    out += d;
  }
  out += "reachable\n";
}

void AppendResultRow(std::string& out, const ResultLayout& layout, const RowId& id, const RowResult& row) {
  if (layout.format == Format::Csv) AppendCsvRow(out, layout, id, row);
  else AppendJsonRow(out, layout, id, row);
}

}  // namespace zebri::batch
