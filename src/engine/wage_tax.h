// Wage tax of a wage case: yearly wage, lump sums and allowances, yearly tax, tax of the period.
#pragma once

#include "engine/wage_case.h"

namespace zebri {

// Writes the wage tax fields of result (annualTaxWage to wageTax). A day or week case with
// periodCount 0 cannot be annualised: annualTaxWage then keeps its previous value.
void computeWageTax(const WageCase& wageCase, WageResult& result);

}  // namespace zebri
