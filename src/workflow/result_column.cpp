/*
 * Turns a calculated wage case into label and amount rows at fixed screen positions; net wage and
 * payout are printed as the caller computed them, never summed here.
 */
#include "workflow/result_column.h"

#include <string>

#include "text/number_text.h"

namespace zebri {

// The order must match deductionLabels, because labels and amounts are paired by index alone.
std::array<double, 7> DeductionAmounts(double gross, const WageResult& r) {
  return {gross,
          r.wageTax,
          r.churchTax,
          r.healthContribution,
          r.pensionContribution,
          r.unemploymentContribution,
          r.chamberLevy};
}

void DrawResultColumn(Console& con, const ResultColumn& column, const ResultAmounts& amounts) {
  const int label = column.labelColumn, amount = column.amountColumn, total = label + 2;
  // Index 0 lands on row 5 and index 6 on row 11, just above the rule on row 12.
  for (std::size_t i = 0; i < amounts.deductions.size(); ++i) {
    const int row = 5 + static_cast<int>(i);
    con.print(row, label, column.deductionLabels[i]);
    con.print(row, amount, FormatMasked(kAmountMask, amounts.deductions[i]));
  }
  // Already a code page 437 byte, so it needs no Cp437 conversion.
  const std::string rule(10, '\xC4');
  con.print(12, amount, rule);
  con.print(13, total, "NETTOLOHN");
  con.print(13, amount, FormatMasked(kAmountMask, amounts.netWage));
  con.print(14, label, column.adjustmentLabel);
  con.print(14, amount, FormatMasked(kAmountMask, amounts.adjustment));
  con.print(15, amount, rule);
  con.print(16, total, "AUSZAHLUNG");
  con.print(16, amount, FormatMasked(kAmountMask, amounts.payout));
  con.print(17, amount, std::string(10, '='));
}

}  // namespace zebri
