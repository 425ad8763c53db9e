// The net wage workflow: the wage case form, the calculation with its result block (and the
// net-to-gross search shown trial by trial), the result key wait and the result printout.
// Every entry point runs until it knows where to go next and returns that target.
#pragma once

#include <string>

#include "engine/engine.h"
#include "masterdata/master_data.h"
#include "printer/printer.h"
#include "ui/navigation.h"
#include "ui/ui.h"
#include "workflow/direct_insurance.h"

namespace zebri {

// What the workflow keeps between its screens for the whole run.
struct WorkflowState {
  std::string fundHelpLine;    // "1  name1    2  name2 ..." built from the fund names
  std::string wageHelpLine;    // help line of the wage field, by the mode of the last drawing
  std::string resultHelpLine;  // help line of the result key wait, by the mode
  std::string printHeading;    // heading of the printout, at most 47 characters
  DirectInsurance direct;      // the direct insurance comparison
};

// The shared records the workflow works on, and its own state.
struct WageScreens {
  Ui& ui;
  WageCase& wageCase;
  WageResult& result;
  NetSearch& search;
  const MasterData& master;
  const PrinterCodes& codes;
  Printer& printer;
  WorkflowState& state;
};

// The form from the menu: clears the frame, draws title, dividing line and form, edits from the
// first field.
Target OpenWageCaseForm(WageScreens& s);
// Labels, values and help lines, then the edit from the first field; title, dividing line and
// the right half stay as they are.
Target RedrawWageCaseForm(WageScreens& s);
// The next calculation: the edit starts at the wage field, nothing is drawn.
Target ContinueAtWageField(WageScreens& s);

// Runs the calculation the form has asked for and shows its result; in net-to-gross mode every
// trial of the search, until the match or until the search finds the wanted net unreachable.
Target RunCalculation(WageScreens& s);
// The result screen's help line and its keys: Enter, Esc, D (heading and printout), V.
Target ResultKeyWait(WageScreens& s);

// The footer message when no gross wage gives the wanted net wage (76 characters, CP437).
std::string UnreachableMessage();

}  // namespace zebri
