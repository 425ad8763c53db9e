// Table printouts of any length, laid out as the print run lays them out (set-up lines, the
// heading on every page, 12 wage rows of 5 lines or 59 income rows a page, the empty lines
// between pages, the page end), with made-up amounts: for long printouts and for the benchmark.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "masterdata/master_data.h"
#include "platform/cp437.h"

namespace zebri::pdf::testing {

inline std::string Amount(const char* mask, double value) {
  char text[32];
  std::snprintf(text, sizeof text, mask, value);
  return text;
}

// Each line of a general year table of `rows` rows in turn, in CP437, without its line end; the
// control strings of the printer type as lines of their own.
template <typename Out>
void ForEachWageTableLine(long rows, int printerType, Out out) {
  const std::string label = "  Jahr   ";
  const double first = 55.99, step = 54;
  PrinterCodes c;
  SetPrinterCodes(c, printerType);
  const std::vector<std::string> heading = {
      Cp437(
          "┌─────────┬────┬──────────╥────┬─────────────────────────────────────────────────────────────────┐"),
      Cp437(
          "│ bis DM  │ St.│  Lohn-   ║ St.│                   Zahl  der  Kinderfreibeträge                  │"),
      Cp437("│" + label +
            "│ Kl.│  Steuer  ║ Kl.│   0,5    │    1     │   1,5    │     2    │   2,5    │    3     │   " +
            "allgemeine Tabelle " + label + " '93"),
      Cp437(
          "└─────────┴────┴──────────╨────┴──────────┴──────────┴──────────┴──────────┴──────────┴──────────┘"),
  };
  for (const std::string* code : {&c.printerReset, &c.printerCondensed, &c.printerPitch}) out(*code);
  for (const std::string& line : heading) out(line);
  const char* left[] = {" I,IV ", "   III ", "     V ", "    VI "};
  const char* middle[] = {"    I ", "   II ", "  III ", "   IV "};
  for (long row = 0; row < rows; ++row) {
    if (row > 0 && row % 12 == 0) {
      for (int n = 0; n < 8; ++n) out(std::string());
      for (const std::string& line : heading) out(line);
    }
    const double wage = first + step * static_cast<double>(row);
    for (int n = 0; n < 4; ++n) {
      char line[160];
      int at = n == 0 ? std::snprintf(line, sizeof line, "%10.2f%s", wage, left[0])
                      : std::snprintf(line, sizeof line, "%12s%s", "", left[n] + 3);
      at += std::snprintf(line + at, sizeof line - at, "%10.2f%s", wage * (0.1 + 0.02 * n), middle[n]);
      for (int k = 1; k <= 6; ++k)
        at +=
            std::snprintf(line + at, sizeof line - at, k > 1 ? " %10.2f" : "%10.2f", wage * (0.1 - 0.01 * k));
      out(line);
    }
    out(std::string());
  }
  out(c.printerPageEnd);
}

inline std::vector<std::string> WageTableLines(int rows, int printerType) {
  std::vector<std::string> lines;
  ForEachWageTableLine(rows, printerType, [&](const std::string& line) { lines.push_back(line); });
  return lines;
}

// The lines of a Grundtabelle of `rows` rows.
inline std::vector<std::string> IncomeTableLines(int rows, int printerType) {
  PrinterCodes c;
  SetPrinterCodes(c, printerType);
  const std::vector<std::string> heading = {
      Cp437("┌────────────────────────────────┬───────────────────┐"),
      Cp437("│   zu versteuerndes Einkommen   │ Einkommensteuer 93│"),
      Cp437("│      von               bis     │ Grundtabelle      │"),
      Cp437("└────────────────────────────────┴───────────────────┘"),
  };
  std::vector<std::string> lines = {c.printerReset, c.printerCondensed, c.printerPitch, c.printerReset,
                                    c.printerPitch};
  lines.insert(lines.end(), heading.begin(), heading.end());
  for (int row = 0; row < rows; ++row) {
    if (row > 0 && row % 59 == 0) {
      lines.insert(lines.end(), 10, "");
      lines.insert(lines.end(), heading.begin(), heading.end());
    }
    const double income = 5616 + 54.0 * row;
    lines.push_back(Amount("%13.0f", income) + "       " + Amount("%13.0f", income + 53) + "     " +
                    Amount("%12.0f", (income - 5616) * 0.19));
  }
  lines.push_back(c.printerPageEnd);
  return lines;
}

inline std::string Joined(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

}  // namespace zebri::pdf::testing
