// The program's records, which live for the whole run, and its entry points.
#pragma once

#include <string>

#include "engine/wage_case.h"
#include "masterdata/master_data.h"
#include "platform/date.h"
#include "ui/console.h"
#include "ui/navigation.h"
#include "ui/ui.h"

namespace zebri {

struct Program {
  explicit Program(ConsoleDevice& device) : con(device), ui(con) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Console con;
  Ui ui;
  MasterData master;
  PrinterCodes printerCodes;
  WageCase wageCase;
  int menuSelection = 1;
  Date (*today)() = SystemDate;
};

// Start-up: video, footer texts, master data, the wage case's start values. Returns the first
// target (the start screen).
Target StartProgram(Program& p);

// The start screen: the full entry and the redraw; both run the menu and return its choice.
Target ShowStartScreen(Program& p);
Target RedrawStartScreen(Program& p);

// Menu entry 6: the manual in the external viewer.
Target ShowManual(Program& p);

// Menu entry 7.
Target EndProgram(Program& p);

// Runs the program from start-up to its end; returns the exit status.
int RunProgram(Program& p);

// The menu entries a user can choose in this build; the others only beep.
bool MenuEntryAvailable(int entry);

}  // namespace zebri
