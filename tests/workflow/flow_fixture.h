// The whole program on the headless console with a test printer: keys from the menu through
// the wage case form to the result screen, and the screen read back.
#pragma once

#include <string>
#include <vector>

#include "app/program.h"
#include "platform/cp437.h"
#include "printer/test_printer_sink.h"
#include "support/temp_dir.h"
#include "ui/headless_device.h"

namespace zebri::testing {

inline Date FixedDate() { return Date{7, 1, 1993}; }

// A script step: text typed into a field followed by Enter ("" is Enter on the untouched
// field); "<up>", "<down>", "<esc>" press that key alone.
using Steps = std::vector<std::string>;

inline Steps operator+(Steps a, const Steps& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The first field (period) up to the tax class: monthly, general table, fund 1, all insured.
inline Steps UpToTaxClass() { return {"", "", "", "", "", ""}; }

// A monthly class I case in gross-to-net mode, from the first field to the calculation.
inline Steps MonthClassOne(const std::string& gross, const std::string& adjustment = "") {
  return UpToTaxClass() + Steps{"1", "", "", gross, "", "", adjustment};
}

// The same in net-to-gross mode: the wage field leads straight to the adjustment.
inline Steps NetMonthClassOne(const std::string& net) { return UpToTaxClass() + Steps{"1", "", "", net, ""}; }

// UTF-8 text filled with blanks to a width counted in screen characters.
inline std::string Padded(const std::string& utf8, std::size_t width = 76) {
  return utf8 + std::string(width - Cp437(utf8).size(), ' ');
}

// Keeps the footer line and the result block's gross wage of every drawing shown, and with
// keepFrames the whole drawing.
struct RecordingDevice : HeadlessDevice {
  void present(const ScreenCells& cells, const CursorState& cursor) override {
    HeadlessDevice::present(cells, cursor);
    if (keepFrames) frames.push_back({cells, cursor});
    auto text = [&](int row, int col, int len) {
      std::string s;
      for (int i = 0; i < len; ++i) s += static_cast<char>(cells[CellIndex(row, col + i)].ch);
      return Utf8FromCp437(s);
    };
    footers.push_back(text(21, 3, 76));
    grossWages.push_back(text(5, 69, 10));
  }
  std::vector<std::string> footers;
  std::vector<std::string> grossWages;
  struct Frame {
    ScreenCells cells;
    CursorState cursor;
  };
  bool keepFrames = false;
  std::vector<Frame> frames;
};

struct Flow {
  // Prints to the test printer, or to the given device.
  explicit Flow(PrinterSink* device = nullptr) : p(dev, device ? *device : sink) {
    dir.write("Stamm.dat", kExampleStammDat);
    p.today = FixedDate;
  }

  // Menu entry n (1 gross to net, 5 net to gross).
  Flow& menu(int entry) {
    for (int i = 1; i < entry; ++i) dev.press(scan::Down);
    dev.enter();
    return *this;
  }
  Flow& keys(const Steps& steps) {
    for (const std::string& s : steps) {
      if (s == "<up>") dev.press(scan::Up);
      else if (s == "<down>") dev.press(scan::Down);
      else if (s == "<esc>") dev.esc();
      else dev.type(Cp437(s)).enter();
    }
    return *this;
  }
  Flow& press(Key k) {
    dev.press(k);
    return *this;
  }
  Flow& typeOnly(const std::string& utf8) {
    dev.type(Cp437(utf8));
    return *this;
  }

  // Runs until the script is used up; true when the program ended instead.
  bool run() {
    try {
      RunProgram(p);
      return true;
    } catch (const ScriptExhausted&) { return false; }
  }

  std::string text(int row, int col, int len) const { return Utf8FromCp437(p.con.textAt(row, col, len)); }
  std::string amount(int row) const { return text(row, 69, 10); }
  std::string footer() const { return text(21, 3, 76); }
  // Where the cursor of the field being edited stands.
  int fieldRow() const { return p.con.row(); }
  int fieldColumn() const { return p.con.col(); }

  TempDir dir;
  RecordingDevice dev;
  TestPrinterSink sink;
  Program p;
};

}  // namespace zebri::testing
