// The result column of a calculated wage case, rows 5 to 17: the gross wage and its six
// deductions, the net wage, the adjustment and the payout, with their rule lines. The result
// screen draws it beside the form, the direct insurance comparison on the left half.
#pragma once

#include <array>

#include "engine/wage_case.h"
#include "ui/console.h"

namespace zebri {

struct ResultColumn {
  int labelColumn;  // the totals stand two columns further right
  int amountColumn;
  std::array<const char*, 7> deductionLabels;  // the gross wage and its deductions
  const char* adjustmentLabel;
};

struct ResultAmounts {
  std::array<double, 7> deductions;  // gross wage, wage tax, church tax, the three insurances, levy
  double netWage;
  double adjustment;
  double payout;
};

// The seven amounts of the deduction rows.
std::array<double, 7> DeductionAmounts(double gross, const WageResult& r);

// Draws the column in the colours in effect.
void DrawResultColumn(Console& con, const ResultColumn& column, const ResultAmounts& amounts);

}  // namespace zebri
