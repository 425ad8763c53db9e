// The reading of plain values beside the general reading: a record or number read both ways,
// and what differs. Used by the tests and the batch fuzzer.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "batch/input.h"

namespace zebri::batch::test {

// Everything a reader leaves in a row, and the case built from it, as text.
inline std::string RowText(bool taken, const RawRow& row, const FieldNames& names) {
  std::string s = taken ? "row" : "blank";
  for (std::size_t i = 0; i < row.values.size(); ++i) {
    s += '|';
    s += std::to_string(static_cast<int>(row.values[i].kind));
    s += ':';
    s += row.values[i].text;
  }
  for (const std::string& c : row.copied) s += "|copied:" + c;
  for (const auto& [key, value] : row.kept) s += "|kept:" + key + "=" + value;
  for (const FieldError& e : row.errors) s += "|error:" + e.field + ": " + e.message;
  s += row.anyText ? "|text" : "|no text";
  s += row.netWage ? "|net" : "|gross";
  if (!taken) return s;
  WageCase c;
  RowId id;
  std::vector<FieldError> errors;
  const bool built = BuildCase(row, NumberStyle{}, names, c, id, errors);
  s += built ? "|built" : "|refused";
  for (const CaseFieldRule& rule : kCaseFields) {
    const double v = c.*rule.member;
    unsigned long long bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    s += "|" + std::to_string(bits);
  }
  for (const FieldError& e : errors) s += "|" + e.field + ": " + e.message;
  return s + "|id:" + id.text;
}

// Readers of plain values beside readers that take the general way alone; reused, as a
// worker reuses its readers. The Differ functions give nothing when both read a record or line
// the same, else what each read.
class ReadingPair {
 public:
  ReadingPair(const CsvLayout& layout, bool keepUnknown)
      : layout_(layout),
        plainCsv_(layout_),
        generalCsv_(layout_),
        plainJson_(keepUnknown),
        generalJson_(keepUnknown) {
    generalCsv_.setPlain(false);
    generalJson_.setPlain(false);
  }

  std::string csvDiffer(std::string_view record) {
    const bool plainTaken = plainCsv_.parse(record, rows_[0]);
    const bool generalTaken = generalCsv_.parse(record, rows_[1]);
    return Differ(RowText(plainTaken, rows_[0], layout_.columns.names),
                  RowText(generalTaken, rows_[1], layout_.columns.names));
  }

  std::string jsonDiffer(std::string_view line) {
    padded_.assign(line);
    padded_.append(kJsonPadding, ' ');
    const std::string_view text(padded_.data(), line.size());
    rows_[0].clear();
    rows_[1].clear();
    const bool plainTaken = plainJson_.parse(text, rows_[0]);
    const bool generalTaken = generalJson_.parse(text, rows_[1]);
    return Differ(RowText(plainTaken, rows_[0], DefaultFieldNames()),
                  RowText(generalTaken, rows_[1], DefaultFieldNames()));
  }

 private:
  static std::string Differ(const std::string& plain, const std::string& general) {
    return plain == general ? std::string() : "plain:   " + plain + "\ngeneral: " + general;
  }

  CsvLayout layout_;
  CsvRowParser plainCsv_, generalCsv_;
  JsonRowParser plainJson_, generalJson_;
  RawRow rows_[2];
  std::string padded_;
};

// The same for a number of every field, as text in both decimal styles and as a JSON number.
inline std::string NumberReadingsDiffer(std::string_view text) {
  for (const CaseFieldRule& rule : kCaseFields) {
    for (const ValueKind kind : {ValueKind::Text, ValueKind::Number}) {
      for (const char mark : {'.', ','}) {
        const RowValue value{kind, text};
        const NumberStyle style{mark, NumberStyle::Reason::Option};
        double v[2] = {-7, -7};
        std::string error[2];
        bool taken[2];
        for (const int k : {0, 1}) taken[k] = ReadFieldNumber(rule, value, style, v[k], error[k], k == 0);
        if (taken[0] != taken[1] || std::memcmp(&v[0], &v[1], sizeof v[0]) != 0 || error[0] != error[1])
          return std::string(rule.name) + " \"" + std::string(text) +
                 "\": " + (taken[0] ? "taken " : "refused ") + std::to_string(v[0]) + " " + error[0] + " / " +
                 (taken[1] ? "taken " : "refused ") + std::to_string(v[1]) + " " + error[1];
      }
    }
  }
  return {};
}

}  // namespace zebri::batch::test
