// Table printouts made by the calculator's own print run, as they land in LPT1.PRN.
#pragma once

#include <string>
#include <string_view>

#include "tables/table_screens.h"
#include "ui/headless_device.h"

namespace zebri::pdf::testing {

// Keeps what the printer receives.
struct KeptPrinterBytes : PrinterSink {
  void open() override {}
  void write(std::string_view b) override { bytes += b; }
  void close() override {}
  std::string bytes;
};

// Table 1-8 (wage tax) or 9-10 (income tax) from one amount to another, for a printer type.
inline std::string PrintedTable(double table, double from, double to, int printerType) {
  HeadlessDevice device;
  Console console(device);
  Ui ui(console);
  WageCase wageCase;
  WageResult result;
  PrinterCodes codes;
  SetPrinterCodes(codes, printerType);
  KeptPrinterBytes sink;
  Printer printer(sink);
  TableChoice choice;
  choice.tableNumber = table;
  choice.fromAmount = from;
  choice.toAmount = to;
  TableScreens screens{ui, wageCase, result, codes, printer, choice};
  PrintTable(screens);
  return sink.bytes;
}

}  // namespace zebri::pdf::testing
