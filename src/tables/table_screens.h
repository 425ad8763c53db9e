// Tax table printing: the screen that chooses the table and its amount range, and the print
// run that computes the table cell by cell and prints it. Both entry points return the next
// target.
#pragma once

#include <chrono>

#include "engine/engine.h"
#include "masterdata/master_data.h"
#include "printer/printer.h"
#include "ui/navigation.h"
#include "ui/ui.h"

namespace zebri {

// How often a print run looks at the keyboard for F3: the clock is read at every
// `stepsPerClockRead`-th step of the run, and the keyboard is polled once `interval` has passed
// since the last look. A step takes well under a microsecond, a poll of the terminal is a
// system call.
struct KeyLookPace {
  int stepsPerClockRead = 64;
  std::chrono::microseconds interval{2000};
  std::chrono::steady_clock::time_point (*now)() = std::chrono::steady_clock::now;
};

// The table and the amount range chosen on the screen, kept for the whole program run. What the
// print run works with lives in the run alone.
struct TableChoice {
  double tableNumber = 0;  // 1 to 10
  double fromAmount = 0;   // "von DM"
  double toAmount = 0;     // "bis DM"
};

// The shared records the table screens work on.
struct TableScreens {
  Ui& ui;
  WageCase& wageCase;
  WageResult& result;
  const PrinterCodes& codes;
  Printer& printer;
  TableChoice& choice;
  KeyLookPace keyLook{};  // the print run's
};

// The table printing screen: the list, the three fields and the confirmation. Returns
// Target::PrintRun on "d"/"D" and Target::StartScreen on Esc at the prompt (Esc in a field
// jumps there by itself).
Target TableSelection(TableScreens& s);

// Prints the chosen table from fromAmount to toAmount; F3 pauses the run. The wage case is
// given back on every way out. Returns Target::StartScreen.
Target PrintTable(TableScreens& s);

}  // namespace zebri
