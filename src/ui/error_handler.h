// The central run-time error handling: every failed file, device or arithmetic step comes here
// with its error code and place, and the handler decides by both what happens next.
#pragma once

#include <string>
#include <utility>

#include "platform/run_error.h"
#include "ui/navigation.h"
#include "ui/ui.h"

namespace zebri {

// The places the handler tells apart.
enum class ErrorPlace {
  ManualCommand,   // the manual entry of the menu
  ResultPrintout,  // the printout of a wage case result
  TablePrinting,   // printer set-up, table lines and page headings of a table print run
  TablePageEnd,    // the final page end of a table print run
  Other,
};

// Step numbers, shown in the "FEHLER NR" line; they only identify the failing step.
namespace step {
inline constexpr int LoadMasterData = 1;
inline constexpr int ManualCommand = 2;
inline constexpr int SaveMasterData = 3;
inline constexpr int ResultPrintout = 4;
inline constexpr int TablePrinting = 5;
inline constexpr int TablePageEnd = 6;
inline constexpr int ExportComparison = 7;
inline constexpr int Calculation = 8;
}  // namespace step

enum class ErrorOutcome {
  Retry,     // do the failed step again from its start
  Continue,  // go on after the failed step; its result is not stored
  Abandon,   // give up the printout (result printout: back to its key wait; table run: page end)
};

// Decides by code and place; may also leave by a Jump (start screen, or the end of the program).
ErrorOutcome HandleRunError(Ui& ui, int code, ErrorPlace place, int stepNumber);

// The two footer lines of the table print run.
std::string AbortContinueLine();  // "<A> ==>  Abbruch   <W> ==>  Weiter", 76 characters
std::string StopLine();           // "F3 ==> S T O P", 76 characters

enum class StepResult { Done, Skipped, Abandoned };

// Runs a step under the error handling: a retry repeats the whole step, continue skips it.
template <class Step>
StepResult Guarded(Ui& ui, ErrorPlace place, int stepNumber, Step&& body) {
  for (;;) {
    try {
      body();
      return StepResult::Done;
    } catch (const RunError& e) {
      switch (HandleRunError(ui, e.code, place, stepNumber)) {
        case ErrorOutcome::Retry: continue;
        case ErrorOutcome::Continue: return StepResult::Skipped;
        case ErrorOutcome::Abandon: return StepResult::Abandoned;
      }
    }
  }
}

}  // namespace zebri
