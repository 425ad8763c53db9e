// The 1993 income tax tariff: Grundtabelle and Splittingtabelle.
#pragma once

#include <iosfwd>
#include <span>

namespace zebri {

struct TariffResult {
  double annualTax = 0;            // whole DM
  double tariffRoundedIncome = 0;  // the income the formula was applied to

  friend bool operator==(const TariffResult&, const TariffResult&) = default;
};

std::ostream& operator<<(std::ostream& os, const TariffResult& r);

// Yearly income tax of taxableIncome by tax class: 0 no tax (the rounded income stays
// previousRoundedIncome), 3 Splittingtabelle, 5 and 6 Splittingtabelle on the unrounded income,
// any other class Grundtabelle.
TariffResult IncomeTaxTariff(double taxableIncome, double taxClass, double previousRoundedIncome);

// The arguments of one IncomeTaxTariff.
struct TariffCase {
  double taxableIncome = 0;
  double taxClass = 0;
  double previousRoundedIncome = 0;
};

// IncomeTaxTariff of several cases side by side (engine/lanes.h), cases[i] into results[i]:
// each result bit for bit what the case gives alone.
void IncomeTaxTariffs(std::span<const TariffCase> cases, std::span<TariffResult> results);

// IncomeTaxTariffs for the cells of a wage tax table, whose classes V and VI take their yearly
// tax from tariffs of their own (the same tariffRoundedIncome; their annualTax is 0).
void IncomeTaxTariffsOfCells(std::span<const TariffCase> cases, std::span<TariffResult> results);

// IncomeTaxTariffs for the incomes of whole wage cases, which are as good as random: the same
// results, the cuts without a branch (engine/lanes.h). Table cells, whose incomes repeat their
// fractions from row to row, are quicker with IncomeTaxTariffs.
void IncomeTaxTariffsOfCases(std::span<const TariffCase> cases, std::span<TariffResult> results);

}  // namespace zebri
