// Shared test data: master data with known rates and a monthly wage case.
#pragma once

#include <cmath>

#include "engine/wage_case.h"

namespace zebri::test {

// Fund 1 13.4 %, fund 2 12.0 %, church tax 9 %, chamber levy 0.15 % from 0 DM, at most 30 DM.
inline EngineRates ExampleRates() {
  EngineRates r;
  r.fundRates = {13.4, 12.0, 0, 0, 0};
  r.churchTaxRate = 9;
  r.chamberLevyRate = 0.15;
  r.chamberLevyMinGross = 0;
  r.chamberLevyMax = 30;
  return r;
}

// Month, general table, fund 1, all insurances, church tax; gross, taxable and insurable wage
// equal.
inline WageCase MonthCase(double taxClass, double wage, double children = 0) {
  WageCase c;
  c.period = kPeriodMonth;
  c.periodCount = 1;
  c.taxClass = taxClass;
  c.childAllowances = children;
  c.grossWage = c.taxableWage = c.insurableWage = wage;
  return c;
}

// The case for another period: 2 days, 3 weeks, 4 a year, with its day or week count.
inline WageCase Period(WageCase c, double period, double count) {
  c.period = period;
  c.periodCount = count;
  return c;
}

// An amount in whole pfennigs, as the screens show it.
inline long long Pf(double dm) { return std::llround(dm * 100); }

}  // namespace zebri::test
