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

// The lines of a general wage table of `rows` rows, in CP437, without line ends; the control
// strings of the printer type as lines of their own.
inline std::vector<std::string> WageTableLines(int rows, int printerType,
                                               const std::string& label = "  Jahr   ", double first = 55.99,
                                               double step = 54) {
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
  std::vector<std::string> lines = {c.printerReset, c.printerCondensed, c.printerPitch};
  lines.insert(lines.end(), heading.begin(), heading.end());
  const char* left[] = {" I,IV ", "   III ", "     V ", "    VI "};
  const char* middle[] = {"    I ", "   II ", "  III ", "   IV "};
  for (int row = 0; row < rows; ++row) {
    if (row > 0 && row % 12 == 0) {
      lines.insert(lines.end(), 8, "");
      lines.insert(lines.end(), heading.begin(), heading.end());
    }
    const double wage = first + step * row;
    for (int n = 0; n < 4; ++n) {
      std::string line = n == 0 ? Amount("%10.2f", wage) + left[0] : std::string(12, ' ') + (left[n] + 3);
      line += Amount("%10.2f", wage * (0.1 + 0.02 * n)) + middle[n];
      for (int k = 1; k <= 6; ++k) line += (k > 1 ? " " : "") + Amount("%10.2f", wage * (0.1 - 0.01 * k));
      lines.push_back(line);
    }
    lines.push_back("");
  }
  lines.push_back(c.printerPageEnd);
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
