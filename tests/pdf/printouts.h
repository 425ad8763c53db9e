// The calculator's frozen printouts, their printed lines, and the same printouts as the laser
// printer (type 3) would have received them.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "masterdata/master_data.h"

namespace zebri::pdf::testing {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A result printout (type 1): the heading "Lohn Mai 93" underlined on line 5.
inline std::string DaysResult() {
  return ReadFile(std::string(ZEBRI_WORKFLOW_DATA) + "/days_gross_to_net.prn");
}
// A result printout (type 1) without a heading.
inline std::string NetResult() {
  return ReadFile(std::string(ZEBRI_WORKFLOW_DATA) + "/month_net_to_gross.prn");
}
// A general month table of 14 rows (type 1): 90 lines, the heading again after line 75.
inline std::string MonthTable() { return ReadFile(std::string(ZEBRI_TABLES_DATA) + "/month_2950_3010.prn"); }

inline std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  return lines;
}

inline void Replace(std::string& s, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; !from.empty() && (at = s.find(from, at)) != std::string::npos; at += to.size()) {
    s.replace(at, from.size(), to);
  }
}

inline std::string RightTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The lines as printed: without the control strings of either printer family, form feeds and
// trailing blanks, and 255 (the blank of typed texts) as a blank.
inline std::vector<std::string> PrintedLines(const std::string& bytes) {
  std::vector<std::string> lines = SplitLines(bytes);
  for (double type : {1, 3}) {
    PrinterCodes c;
    SetPrinterCodes(c, type);
    for (const std::string* code : {&c.printerReset, &c.printerCondensed, &c.printerPitch,
                                    &c.printerUnderlineOn, &c.printerUnderlineOff, &c.printerPageEnd}) {
      for (std::string& line : lines) Replace(line, *code, "");
    }
  }
  for (std::string& line : lines) {
    Replace(line, "\xff", " ");
    line = RightTrimmed(line);
  }
  return lines;
}

// The printout with the control strings of type 3 in place of those of type 1. The page end
// of type 3 is a form feed where type 1 sends an empty line.
inline std::string AsLaser(const std::string& dotBytes) {
  PrinterCodes dot, laser;
  SetPrinterCodes(dot, 1);
  SetPrinterCodes(laser, 3);
  std::vector<std::string> lines = SplitLines(dotBytes);
  for (std::string& line : lines) {
    for (auto [from, to] : {std::pair{&dot.printerReset, &laser.printerReset},
                            {&dot.printerCondensed, &laser.printerCondensed},
                            {&dot.printerUnderlineOn, &laser.printerUnderlineOn},
                            {&dot.printerUnderlineOff, &laser.printerUnderlineOff}}) {
      if (line == *from) line = *to;
    }
  }
  // The pitch line (empty for type 1) is the third one, the page end the last one.
  lines[2] = laser.printerPitch;
  lines.back() = laser.printerPageEnd;
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

}  // namespace zebri::pdf::testing
