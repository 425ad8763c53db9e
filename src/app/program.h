// The program's records, which live for the whole run, and its entry points.
#pragma once

#include <string>

#include "engine/engine.h"
#include "masterdata/master_data.h"
#include "platform/date.h"
#include "printer/printer.h"
#include "tables/table_screens.h"
#include "ui/console.h"
#include "ui/navigation.h"
#include "ui/ui.h"
#include "workflow/income_tax_screen.h"
#include "workflow/wage_screens.h"

namespace zebri {

struct Program {
  explicit Program(ConsoleDevice& device) : Program(device, nullptr) {}
  // Prints to the given sink instead of LPT1.PRN (tests).
  Program(ConsoleDevice& device, PrinterSink& sink) : Program(device, &sink) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Console con;
  Ui ui;
  MasterData master;
  PrinterCodes printerCodes;
  WageCase wageCase;
  WageResult wageResult;
  NetSearch netSearch;
  FilePrinterSink lpt1;
  Printer printer;
  WorkflowState wageFlow;
  IncomeTaxScreenState incomeTax;
  TableChoice tableChoice;
  int menuSelection = 1;
  Date (*today)() = SystemDate;

 private:
  Program(ConsoleDevice& device, PrinterSink* sink) : con(device), ui(con), printer(sink ? *sink : lpt1) {}
};

// The wage workflow's view of the program's records.
WageScreens WageScreensOf(Program& p);

// Start-up: footer texts, master data, the wage case's start values. Returns the first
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

}  // namespace zebri
