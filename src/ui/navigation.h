// Where the program goes next. Screens return a target; Esc in a field and the error handler's
// jumps unwind to the navigation loop with a Jump.
#pragma once

namespace zebri {

enum class Target {
  StartScreen,        // full entry: ShowStartScreen
  StartScreenRedraw,  // RedrawStartScreen
  WageFormOpen,
  WageFormRedraw,
  WageFormContinue,
  Calculation,  // the wage case form's last field: calculate and show the result
  ResultKeyWait,
  DirectInsurance,  // from the result key wait: the comparison with a direct insurance
  MasterDataEntry,
  IncomeTax,
  TableSelection,
  PrintRun,
  Manual,
  End,
};

struct Jump {
  Target target;
};

}  // namespace zebri
