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

// Empty when the record reads the same with and without the one-pass splitting; else both.
inline std::string CsvReadingsDiffer(const CsvLayout& layout, std::string_view record) {
  std::string texts[2];
  for (const bool plain : {true, false}) {
    CsvRowParser parser(layout);
    parser.setPlain(plain);
    RawRow row;
    const bool taken = parser.parse(record, row);
    texts[plain ? 0 : 1] = RowText(taken, row, layout.columns.names);
  }
  return texts[0] == texts[1] ? std::string() : "plain:   " + texts[0] + "\ngeneral: " + texts[1];
}

// The same for a JSON line; keepUnknown as for JSON Lines without --strict.
inline std::string JsonReadingsDiffer(std::string_view line, bool keepUnknown) {
  std::string padded(line);
  padded.append(kJsonPadding, ' ');
  const std::string_view text(padded.data(), line.size());
  std::string texts[2];
  for (const bool plain : {true, false}) {
    JsonRowParser parser(keepUnknown);
    parser.setPlain(plain);
    RawRow row;
    row.clear();
    const bool taken = parser.parse(text, row);
    texts[plain ? 0 : 1] = RowText(taken, row, DefaultFieldNames());
  }
  return texts[0] == texts[1] ? std::string() : "plain:   " + texts[0] + "\ngeneral: " + texts[1];
}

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
