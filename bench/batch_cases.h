// The input rows of the batch benchmarks: varied monthly, daily and weekly cases of every tax
// class, as CSV (with a header) or JSON Lines.
#pragma once

#include <cstdio>
#include <string>

namespace zebri::bench {

// grossFromNet: the text of that field in every row ("0", "1", "false", ...).
inline std::string BatchCases(int rows, bool jsonl, const char* grossFromNet) {
  std::string s =
      jsonl ? "" : "id,period,periodCount,taxClass,childAllowances,healthFund,grossWage,grossFromNet\n";
  char line[256];
  for (int i = 0; i < rows; ++i) {
    const int period = i % 7 == 0 ? 2 : (i % 11 == 0 ? 3 : 1);
    const int count = period == 1 ? 0 : 1 + i % 5;
    const double wage = 500 + (i * 37) % 8500 + (i % 100) / 100.0;
    if (jsonl)
      std::snprintf(line, sizeof line,
                    "{\"id\":\"E%d\",\"period\":%d,\"periodCount\":%d,\"taxClass\":%d,"
                    "\"childAllowances\":%.1f,\"healthFund\":%d,\"grossWage\":%.2f,"
                    "\"grossFromNet\":%s}\n",
                    i, period, count, i % 7, (i % 5) * 0.5, i % 6, wage, grossFromNet);
    else
      std::snprintf(line, sizeof line, "E%d,%d,%d,%d,%.1f,%d,%.2f,%s\n", i, period, count, i % 7,
                    (i % 5) * 0.5, i % 6, wage, grossFromNet);
    s += line;
  }
  return s;
}

}  // namespace zebri::bench
