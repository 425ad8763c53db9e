// The table screens on the headless console with a test printer: scripted keys for the fields
// and the pause, F3 at a chosen poll, and the printout split into its lines.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "printer/test_printer_sink.h"
#include "tables/table_screens.h"
#include "ui/headless_device.h"

namespace zebri::testing {

// pollKey finds nothing for the first quietPolls calls, then serves pollKeys; beforeKey runs
// whenever the run waits for a key.
struct PollingDevice : HeadlessDevice {
  Key waitKey() override {
    if (beforeKey) beforeKey();
    return HeadlessDevice::waitKey();
  }
  std::optional<Key> pollKey() override {
    ++polls;
    if (quietPolls > 0) {
      --quietPolls;
      return std::nullopt;
    }
    return HeadlessDevice::pollKey();
  }
  int quietPolls = 0;
  int polls = 0;
  std::function<void()> beforeKey;
};

inline constexpr Key kF3 = Key::Special(scan::F3);

// Looks at the keyboard at every step of the run, so a test can place F3 at any step.
inline constexpr KeyLookPace kLookAtEveryStep{1, std::chrono::microseconds(0)};

struct TableFixture {
  // Prints to the test printer, or to the given device.
  explicit TableFixture(PrinterSink* device = nullptr) : printer(device ? *device : sink) {
    ui.colours = kColourScheme;
    SetPrinterCodes(codes, 3);  // every code of a kind: pitch, page end; no reset
    screens.keyLook = kLookAtEveryStep;
  }

  // Runs the selection screen; nullopt when the script ran out first.
  std::optional<Target> select() {
    try {
      return TableSelection(screens);
    } catch (const ScriptExhausted&) { return std::nullopt; }
  }
  // Prints table `number` from `from` to `to`.
  Target print(double number, double from, double to) {
    choice.tableNumber = number;
    choice.fromAmount = from;
    choice.toAmount = to;
    return PrintTable(screens);
  }

  // The printed lines, without their CR LF; a last line without an end is kept as well.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = sink.bytes.find("\r\n", start);
      if (end == std::string::npos) break;
      out.push_back(sink.bytes.substr(start, end - start));
      start = end + 2;
    }
    if (start < sink.bytes.size()) out.push_back(sink.bytes.substr(start));
    return out;
  }
  std::string text(int row, int col, int len) const { return Utf8FromCp437(con.textAt(row, col, len)); }
  std::string footer() const { return text(21, 3, 76); }

  PollingDevice dev;
  Console con{dev};
  Ui ui{con};
  WageCase wageCase;
  WageResult result;
  PrinterCodes codes;
  TestPrinterSink sink;
  Printer printer;
  TableChoice choice;
  TableScreens screens{ui, wageCase, result, codes, printer, choice};
};

}  // namespace zebri::testing
