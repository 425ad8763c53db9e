// The income tax screen: the 1993 income tax of typed incomes, listed one below the other.
#pragma once

#include "engine/wage_case.h"
#include "ui/navigation.h"
#include "ui/ui.h"

namespace zebri {

// The screen's own state. The table choice is kept for the whole run.
struct IncomeTaxScreenState {
  double table = 0;    // 1 Grundtabelle, 2 Splittingtabelle, 0 before the first choice
  int row = 8;         // screen row of the next result line, 8 to 17
  double percent = 0;  // tax in percent of the income, of the line being written
};

// The records the screen works on: the income goes into result.taxableIncome, the tax comes
// from result.annualTax.
struct IncomeTaxScreens {
  Ui& ui;
  WageResult& result;
  IncomeTaxScreenState& state;
};

// Draws the screen and runs its two fields; it is left only through Esc in a field, which
// unwinds with Jump{Target::StartScreen}.
Target IncomeTaxScreen(IncomeTaxScreens& s);

}  // namespace zebri
