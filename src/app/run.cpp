// The navigation loop: a flat loop over the program's entry points, so that a user can do any
// number of calculations without the call stack growing.
#include "app/program.h"

namespace zebri {

namespace {

Target Enter(Program& p, Target t) {
  switch (t) {
    case Target::StartScreen: return ShowStartScreen(p);
    case Target::StartScreenRedraw: return RedrawStartScreen(p);
    case Target::Manual: return ShowManual(p);
    case Target::End: return Target::End;
    default: return Target::StartScreen;  // entries this build does not offer
  }
}

}  // namespace

int RunProgram(Program& p) {
  Target t;
  try {
    t = StartProgram(p);
  } catch (const Jump& j) {
    t = j.target;
  }
  while (t != Target::End) {
    try {
      t = Enter(p, t);
    } catch (const Jump& j) {
      t = j.target;
    }
  }
  return p.ui.exitStatus;
}

}  // namespace zebri
