// The navigation loop: a flat loop over the program's entry points, so that a user can do any
// number of calculations without the call stack growing.
#include "app/program.h"
#include "masterdata_screens/entry_screens.h"
#include "workflow/direct_insurance.h"

namespace zebri {

namespace {

// The view is built anew for each call and ends with it; what must last from one screen to the
// next belongs in Program.
Target WageFlow(Program& p, Target (*screen)(WageScreens&)) {
  WageScreens s = WageScreensOf(p);
  return screen(s);
}

// Runs one entry point and returns the target to go to next. Screens don't call each other through
// here, which is what keeps the stack flat.
Target Enter(Program& p, Target t) {
  switch (t) {
    case Target::StartScreen: return ShowStartScreen(p);
    case Target::StartScreenRedraw: return RedrawStartScreen(p);
    case Target::Manual: return ShowManual(p);
    case Target::WageFormOpen: return WageFlow(p, OpenWageCaseForm);
    case Target::WageFormRedraw: return WageFlow(p, RedrawWageCaseForm);
    case Target::WageFormContinue: return WageFlow(p, ContinueAtWageField);
    case Target::Calculation: return WageFlow(p, RunCalculation);
    case Target::ResultKeyWait: return WageFlow(p, ResultKeyWait);
    case Target::DirectInsurance: return WageFlow(p, StartDirectInsurance);
    case Target::MasterDataEntry: return MasterDataEntry(p.ui, p.master);
    case Target::IncomeTax: {
      IncomeTaxScreens s{p.ui, p.wageResult, p.incomeTax};
      return IncomeTaxScreen(s);
    }
    case Target::TableSelection: {
      TableScreens s{p.ui, p.wageCase, p.wageResult, p.printerCodes, p.printer, p.tableChoice};
      return TableSelection(s);
    }
    case Target::PrintRun: {
      TableScreens s{p.ui, p.wageCase, p.wageResult, p.printerCodes, p.printer, p.tableChoice};
      return PrintTable(s);
    }
    case Target::End: return Target::End;
  }
  // Reached only by a value outside the enumerators; it leads back to the menu.
  return Target::StartScreen;  // every target is handled above
}

}  // namespace

WageScreens WageScreensOf(Program& p) {
  return WageScreens{p.ui,     p.wageCase,     p.wageResult, p.netSearch,
                     p.master, p.printerCodes, p.printer,    p.wageFlow};
}

int RunProgram(Program& p) {
  Target t;
  try {
    // Start-up has its own try block because t has no value yet: either the return or the Jump's
    // target sets it before the loop reads it.
    t = StartProgram(p);
  } catch (const Jump& j) { t = j.target; }
  while (t != Target::End) {
    try {
      // A Jump may leave a screen from any depth; it is unwound to here and its target is entered
      // in the next round. Other exceptions pass on to main.
      t = Enter(p, t);
    } catch (const Jump& j) { t = j.target; }
  }
  return p.ui.exitStatus;
}

}  // namespace zebri
