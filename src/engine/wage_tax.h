// Wage tax of a wage case: yearly wage, lump sums and allowances, yearly tax, tax of the period.
#pragma once

#include <span>

#include "engine/wage_case.h"

namespace zebri {

// Writes the wage tax fields of result (annualTaxWage to wageTax). A day or week case with
// periodCount 0 cannot be annualised: annualTaxWage then keeps its previous value.
void computeWageTax(const WageCase& wageCase, WageResult& result);

// What the cells of a wage tax table row share: everything of the wage tax that does not depend
// on the tax class and the child allowances. A wage tax is computeTableRowShare, then
// computeWageTaxOfCell; a table computes the row once for all its cells.
struct TableRowShare {
  double annualTaxWage = 0;             // raised to its table step
  double provisionAllowance = 0;        // of classes I, II and IV
  double provisionAllowanceClass3 = 0;  // of class III
};

// Reads period, periodCount, tableKind, periodAllowance and taxableWage. A wage that cannot be
// annualised gives previousAnnualTaxWage, raised to its step.
TableRowShare computeTableRowShare(const WageCase& wageCase, double previousAnnualTaxWage);

// The wage tax of the case's taxClass and childAllowances in that row; writes what
// computeWageTax writes.
void computeWageTaxOfCell(const WageCase& wageCase, const TableRowShare& row, WageResult& result);

// computeWageTaxOfCell of several cells of one row, cases[i] into results[i], computed side by
// side (engine/lanes.h): each result bit for bit what the cell gives alone.
void computeWageTaxOfCells(std::span<const WageCase> cases, const TableRowShare& row,
                           std::span<WageResult> results);

// Cells computed row after row: prepareWageTaxOfCells writes into results[i] what the class and
// child allowances of cases[i] alone decide (lump sums and allowances). As long as neither
// changes, computeWageTaxOfPreparedCells then gives every result bit for bit what
// computeWageTaxOfCells gives, without working that out again.
void prepareWageTaxOfCells(std::span<const WageCase> cases, std::span<WageResult> results);
void computeWageTaxOfPreparedCells(std::span<const WageCase> cases, const TableRowShare& row,
                                   std::span<WageResult> results);

// computeWageTax of several cases side by side, cases[i] into results[i]: each result bit for
// bit what the case gives alone.
void computeWageTaxOfCases(std::span<const WageCase> cases, std::span<WageResult> results);

// computeWageTax in two parts, for cases given by pointer (side by side as above): the yearly
// wage for tax raised to its step into annualTaxWage (from its previous value where the wage
// cannot be annualised), then the rest from annualTaxWage. A case whose fields other than the
// wages and whose yearly wage are those of its last wage tax needs no second part: its result
// holds it already.
void computeAnnualTaxWages(std::span<const WageCase* const> cases, std::span<WageResult* const> results);
void computeWageTaxOfAnnualWages(std::span<const WageCase* const> cases,
                                 std::span<WageResult* const> results);

// The wage tax of a month from the yearly tax: its twelfth, stored, cut to pfennigs.
double MonthWageTax(double annualTax);

// The end of the table step that holds the amount: offset + width * k for the whole k that
// reaches it. The step index is cut to five decimals first, so an amount a hair above a step
// end still belongs to that step. The yearly wage for tax is raised to its step end (steps of
// 54 DM ending at 55.99 + 54 k); a wage tax table starts its rows at a step end of its own scale.
double TableStepEnd(double amount, double offset, double width);

}  // namespace zebri
