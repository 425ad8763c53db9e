// Wage tax of a wage case: yearly wage, lump sums and allowances, yearly tax, tax of the period.
#pragma once

#include "engine/wage_case.h"

namespace zebri {

// Writes the wage tax fields of result (annualTaxWage to wageTax). A day or week case with
// periodCount 0 cannot be annualised: annualTaxWage then keeps its previous value.
void computeWageTax(const WageCase& wageCase, WageResult& result);

// The end of the table step that holds the amount: offset + width * k for the whole k that
// reaches it. The step index is cut to five decimals first, so an amount a hair above a step
// end still belongs to that step. The yearly wage for tax is raised to its step end (steps of
// 54 DM ending at 55.99 + 54 k); a wage tax table starts its rows at a step end of its own scale.
double TableStepEnd(double amount, double offset, double width);

}  // namespace zebri
