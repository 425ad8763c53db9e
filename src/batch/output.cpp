// Writing result rows.
#include "batch/output.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <ostream>

#include <fmt/format.h>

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

constexpr std::size_t kFlushSize = 1 << 16;

void AppendInt(std::string& out, long long v) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

// RFC 4180: quoted when it holds a comma, a quote, a line end or outer blanks.
void AppendCsvText(std::string& out, std::string_view s) {
  const bool quote =
      s.find_first_of(",\"\r\n") != std::string_view::npos ||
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

ResultWriter::ResultWriter(std::ostream& os, Format format, bool withIdColumn)
    : os_(os), format_(format), withIdColumn_(withIdColumn) {
  buffer_.reserve(kFlushSize + 4096);
}

ResultWriter::~ResultWriter() { Flush(); }

void ResultWriter::WriteHeader() {
  if (format_ != Format::Csv) return;
  if (withIdColumn_) buffer_ += "id,";
  for (const ResultField& f : kResultFields) {
    buffer_ += f.name;
    buffer_ += ',';
  }
  buffer_ += "payout,foundGross,trials,reachable\n";
}

void ResultWriter::WriteRow(const RowId& id, const RowResult& row) {
  if (format_ == Format::Csv) WriteCsvRow(id, row);
  else WriteJsonRow(id, row);
  if (buffer_.size() >= kFlushSize) Flush();
}

void ResultWriter::WriteCsvRow(const RowId& id, const RowResult& row) {
  if (withIdColumn_) {
    AppendCsvText(buffer_, id.text);
    buffer_ += ',';
  }
  for (const ResultField& f : kResultFields) {
    AppendAmount(buffer_, row.result.*f.member);
    buffer_ += ',';
  }
  AppendAmount(buffer_, row.payout);
  buffer_ += ',';
  if (row.netToGross) {
    AppendAmount(buffer_, row.foundGross);
    buffer_ += ',';
    AppendInt(buffer_, row.trials);
    buffer_ += row.reachable ? ",1\n" : ",0\n";
  } else {
    buffer_ += ",,\n";
  }
}

void ResultWriter::WriteJsonRow(const RowId& id, const RowResult& row) {
  buffer_ += '{';
  if (id.given) {
    buffer_ += "\"id\":";
    if (id.number) buffer_ += id.text;
    else AppendJsonText(buffer_, id.text);
    buffer_ += ',';
  }
  for (const ResultField& f : kResultFields) {
    buffer_ += '"';
    buffer_ += f.name;
    buffer_ += "\":";
    AppendAmount(buffer_, row.result.*f.member);
    buffer_ += ',';
  }
  buffer_ += "\"payout\":";
  AppendAmount(buffer_, row.payout);
  if (row.netToGross) {
    buffer_ += ",\"foundGross\":";
    AppendAmount(buffer_, row.foundGross);
    buffer_ += ",\"trials\":";
    AppendInt(buffer_, row.trials);
    buffer_ += row.reachable ? ",\"reachable\":true" : ",\"reachable\":false";
  }
  buffer_ += "}\n";
}

bool ResultWriter::Flush() {
  if (!buffer_.empty()) {
    os_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
  }
  os_.flush();
  return static_cast<bool>(os_);
}

}  // namespace zebri::batch
