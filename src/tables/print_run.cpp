// The table print run: printer set-up, the heading on every page, the rows through the engine
// (wage tax rows computed ahead, income tax rows here), F3 watched between any two steps, and
// the page end on every way out.
#include <algorithm>
#include <array>

#include "engine/arithmetic.h"
#include "engine/constants.h"
#include "platform/cp437.h"
#include "tables/table_rows.h"
#include "tables/table_screens.h"
#include "text/number_text.h"
#include "ui/error_handler.h"

namespace zebri {

namespace {

constexpr int kRunWidth = 140;

struct TableSettings {
  bool wageTax;
  double period;  // 0: not changed
  double tableKind;
  bool singleUnit;  // day and week tables compute for one day or week
  const char* label;
  double stepOffset;
  double stepWidth;
  double taxClass;  // income tax tables: the class that picks the tariff's table
};

const std::array<TableSettings, 10> kTables = {{
    {true, kPeriodMonth, kTableGeneral, false, "  Monat  ", 4.65, 4.5, 0},
    {true, kPeriodDay, kTableGeneral, true, "   Tag   ", 0.14, 0.15, 0},
    {true, kPeriodWeek, kTableGeneral, true, "  Woche  ", 1.07, 1.05, 0},
    {true, kPeriodYear, kTableGeneral, false, "  Jahr   ", 55.99, 54, 0},
    {true, kPeriodMonth, kTableSpecial, false, "  Monat  ", 4.65, 4.5, 0},
    {true, kPeriodDay, kTableSpecial, true, "   Tag   ", 0.14, 0.15, 0},
    {true, kPeriodWeek, kTableSpecial, true, "  Woche  ", 1.07, 1.05, 0},
    {true, kPeriodYear, kTableSpecial, false, "  Jahr   ", 55.99, 54, 0},
    {false, 0, kTableGeneral, false, "Grundtabelle    ", 0, 54, 1},
    {false, 0, kTableGeneral, false, "Splittingtabelle", 0, 108, 3},
}};

// A page holds its heading and this many rows; blank lines then run to the page's end.
struct PageLayout {
  int rows;
  int blankLinesAfter;
};
constexpr PageLayout kWageTaxPage{12, 8};
constexpr PageLayout kIncomeTaxPage{59, 10};

// The run's own state besides the records; it lives while the run does. Once the run has ended
// ("A" at the pause, or a printing step abandoned by the error handling) every step below does
// nothing, and the run goes straight to its page end.
struct RunState {
  TableScreens& s;
  const TableSettings& table;
  int pageRowCount = 1;  // the rows of the page so far, the current one included
  std::array<std::string, 4> heading{};
  bool pauseAgain = false;  // F3 pressed while the pause waited for its answer
  bool ended = false;
  int stepsToClock = 1;  // steps until the clock is read again
  std::chrono::steady_clock::time_point nextLook{};
  std::string number{};  // the masked amount being printed
};

void StopFooter(Ui& ui, ColourPair colours) {
  Console& con = ui.con;
  con.setColours(colours);
  con.print(kFooterRow, 3, StopLine());
  con.showCursor(false);
  con.setColours(ui.colours.normal);
}

// A step of the run's printing under the error handling; once abandoned, the run has ended
// and what the printer could not take is dropped.
template <class Body>
void PrintingStep(RunState& r, Body&& body) {
  if (Guarded(r.s.ui, ErrorPlace::TablePrinting, step::TablePrinting, body) != StepResult::Abandoned) return;
  r.ended = true;
  r.s.printer.discardUnsent();
}

// Everything printed so far reaches the printer: before the run waits for the user, and at
// its end (after "A" as well).
void Flush(RunState& r) {
  PrintingStep(r, [&] { r.s.printer.flush(); });
}

// The pause: "A" ends the run, "W" goes on where it stopped; an F3 pressed meanwhile pauses
// again at once after "W".
void Pause(RunState& r) {
  Ui& ui = r.s.ui;
  Console& con = ui.con;
  for (;;) {
    Flush(r);
    if (r.ended) return;
    WriteStatusLine(ui, 3, AbortContinueLine());
    con.locate(kFooterRow, 78, true);
    for (;;) {
      const Key k = con.waitKey();
      if (k == Key::Special(scan::F3)) {
        r.pauseAgain = true;
        continue;
      }
      if (k == Key::Char('A') || k == Key::Char('a')) {
        r.ended = true;
        return;
      }
      if (k == Key::Char('W') || k == Key::Char('w')) break;
    }
    StopFooter(ui, ui.colours.title);
    if (!r.pauseAgain) return;
    r.pauseAgain = false;
  }
}

// The keyboard, when the clock says it is time to look.
void Look(RunState& r) {
  const KeyLookPace& pace = r.s.keyLook;
  r.stepsToClock = pace.stepsPerClockRead;
  const auto now = pace.now();
  if (now < r.nextLook) return;
  r.nextLook = now + pace.interval;
  const std::optional<Key> k = r.s.ui.con.pollKey();
  if (k && *k == Key::Special(scan::F3)) Pause(r);
}

// Between any two steps of the run: F3 is looked for a few milliseconds apart.
inline void Watch(RunState& r) {
  if (!r.ended && --r.stepsToClock <= 0) Look(r);
}

// One printed line as one step under the error handling: a retry builds the whole line anew.
template <class Body>
void PrintLine(RunState& r, Body&& body) {
  if (r.ended) return;
  PrintingStep(r, [&] {
    body();
    Watch(r);
    if (!r.ended) r.s.printer.endLine();
  });
}

// Whether the next `steps` steps of the run pass no look at the keyboard: then they are counted
// at once, and what they print is printed in one piece (the printer keeps the same bytes).
bool StepsWithoutLook(RunState& r, int steps) {
  if (r.ended || r.stepsToClock <= steps) return false;
  r.stepsToClock -= steps;
  return true;
}

// One item of a printed line.
void Item(RunState& r, std::string_view cp437) {
  Watch(r);
  if (!r.ended) r.s.printer.print(cp437);
}

void MaskedItem(RunState& r, std::string_view mask, double x) {
  r.number.clear();
  AppendMasked(r.number, mask, x);
  Item(r, r.number);
}

void TextLine(RunState& r, const std::string& cp437) {
  PrintLine(r, [&] {
    if (StepsWithoutLook(r, 1)) r.s.printer.print(cp437);
    else Item(r, cp437);
  });
}

void ControlLine(RunState& r, const std::string& code) { TextLine(r, code); }

void EmptyLines(RunState& r, int count) {
  for (int i = 0; i < count; ++i) TextLine(r, "");
}

void Heading(RunState& r) {
  for (const std::string& line : r.heading) TextLine(r, line);
}

// Counts the row to come; a full page ends with its blank lines and the next starts with the
// heading.
void NextRow(RunState& r, const PageLayout& page) {
  if (++r.pageRowCount <= page.rows) return;
  EmptyLines(r, page.blankLinesAfter);
  Heading(r);
  if (!r.ended) r.pageRowCount = 1;
}

// The cell computed last, for the wage result the run leaves behind.
struct LastCell {
  double amount = 0;
  std::size_t cell = kCellsPerRow;  // none yet
};

// The row's 28 cells, each a step of the run (they are computed ahead, but the run ends
// between two cells just as if it computed each here). False when the run ended.
bool TakeCells(RunState& r, const TableRowCells& row, LastCell& last) {
  if (StepsWithoutLook(r, static_cast<int>(kCellsPerRow))) {
    last = {row.amount, kCellsPerRow - 1};
    return true;
  }
  for (std::size_t i = 0; i < kCellsPerRow; ++i) {
    Watch(r);
    if (r.ended) return false;
    last = {row.amount, i};
  }
  return true;
}

// The items of a row line where they stand in the line: item k is [at[k], at[k + 1]).
std::array<std::size_t, kItemsPerRowLine + 1> ItemBounds(const TableRowCells& row, const RowLine& l,
                                                         bool first) {
  const auto taxLength = [&](std::size_t cell) { return row.taxText(cell).size(); };
  std::array<std::size_t, kItemsPerRowLine + 1> at{};
  std::size_t k = 0;
  const auto add = [&](std::size_t length) {
    at[k + 1] = at[k] + length;
    ++k;
  };
  add(first ? row.amountText().size() : kRowLineIndent.size());
  add(l.lead.size());
  add(taxLength(l.noChildCell));
  add(l.classLabel.size());
  for (std::size_t j = 0; j < kChildCellsPerLine; ++j) {
    if (j > 0) add(1);
    add(taxLength(l.firstChildCell + j));
  }
  return at;
}

// A row line whose steps reach a look: the items before it are printed in one piece (the
// printer keeps the same bytes), the item at the look as a step of its own.
void RowLineWithLook(RunState& r, const TableRowCells& row, std::size_t line) {
  const std::string_view text = row.line(line);
  const auto at = ItemBounds(row, kRowLines[line], line == 0);
  for (std::size_t item = 0; item < static_cast<std::size_t>(kItemsPerRowLine) && !r.ended;) {
    const int quiet = std::min(kItemsPerRowLine - static_cast<int>(item), r.stepsToClock - 1);
    if (quiet > 0) {
      const std::size_t end = item + static_cast<std::size_t>(quiet);
      r.s.printer.print(text.substr(at[item], at[end] - at[item]));
      r.stepsToClock -= quiet;
      item = end;
    } else {
      Item(r, text.substr(at[item], at[item + 1] - at[item]));
      ++item;
    }
  }
}

void PrintRow(RunState& r, const TableRowCells& row) {
  for (std::size_t line = 0; line < kRowLines.size(); ++line) {
    PrintLine(r, [&] {
      if (StepsWithoutLook(r, kItemsPerRowLine)) r.s.printer.print(row.line(line));
      else RowLineWithLook(r, row, line);
    });
  }
  EmptyLines(r, 1);
}

void WageTaxTable(RunState& r) {
  const TableChoice& choice = r.s.choice;
  const TableSettings& t = r.table;
  WageCase& c = r.s.wageCase;
  const std::string periodLabel = t.label;
  const std::string tableTitle =
      (c.tableKind == kTableSpecial ? "besondere Tabelle " : "allgemeine Tabelle ") + periodLabel + " '93";
  // clang-format off
  r.heading = {
      Cp437("┌─────────┬────┬──────────╥────┬─────────────────────────────────────────────────────────────────┐"),
      Cp437("│ bis DM  │ St.│  Lohn-   ║ St.│                   Zahl  der  Kinderfreibeträge                  │"),
      Cp437("│") + periodLabel +
          Cp437("│ Kl.│  Steuer  ║ Kl.│   0,5    │    1     │   1,5    │     2    │   2,5    │    3     │   ") +
          tableTitle,
      Cp437("└─────────┴────┴──────────╨────┴──────────┴──────────┴──────────┴──────────┴──────────┴──────────┘"),
  };
  // clang-format on
  Heading(r);
  if (r.ended) return;
  LastCell last;
  {
    // The ring holds the table's rows, the last one included: the run ends where it does.
    TableRowsAhead rows(c, r.s.result, TableStepEnd(choice.fromAmount, t.stepOffset, t.stepWidth),
                        t.stepWidth, choice.toAmount, TableRowsAhead::workersForThisMachine());
    const TableRowCells* row = rows.next();
    while (row && !r.ended) {
      c.taxableWage = row->amount;
      if (!TakeCells(r, *row, last)) break;
      PrintRow(r, *row);
      if (r.ended || !(row = rows.next())) break;
      c.childAllowances = 0;
      NextRow(r, kWageTaxPage);
    }
  }
  if (last.cell < kCellsPerRow) ComputeTableCell(c, last.amount, last.cell, r.s.result);
}

void IncomeTaxTable(RunState& r) {
  const TableChoice& choice = r.s.choice;
  const TableSettings& t = r.table;
  WageResult& res = r.s.result;
  WageCase& c = r.s.wageCase;
  c.taxClass = t.taxClass;
  res.taxableIncome = choice.fromAmount;
  // An income table from 0 starts at the top of the tariff's tax-free zone.
  if (res.taxableIncome == 0)
    res.taxableIncome = t.taxClass == 3 ? 2 * constants::kTariffZone1End : constants::kTariffZone1End;
  // clang-format off
  r.heading = {
      Cp437("┌────────────────────────────────┬───────────────────┐"),
      Cp437("│   zu versteuerndes Einkommen   │ Einkommensteuer 93│"),
      Cp437("│      von               bis     │ ") + t.label + Cp437("  │"),
      Cp437("└────────────────────────────────┴───────────────────┘"),
  };
  // clang-format on
  ControlLine(r, r.s.codes.printerReset);
  ControlLine(r, r.s.codes.printerPitch);
  Heading(r);
  while (!r.ended) {
    Watch(r);
    if (r.ended) return;
    const TariffResult tariff = IncomeTaxTariff(res.taxableIncome, c.taxClass, res.tariffRoundedIncome);
    res.annualTax = tariff.annualTax;
    res.tariffRoundedIncome = tariff.tariffRoundedIncome;
    PrintLine(r, [&] {
      MaskedItem(r, "#############", res.tariffRoundedIncome);
      Item(r, "       ");
      MaskedItem(r, "#############", Store(Ext(res.tariffRoundedIncome) + t.stepWidth - 1));
      Item(r, "     ");
      MaskedItem(r, "############", res.annualTax);
    });
    if (r.ended || choice.toAmount <= res.taxableIncome) return;
    res.taxableIncome = Store(Ext(res.tariffRoundedIncome) + t.stepWidth);
    NextRow(r, kIncomeTaxPage);
  }
}

// Saves the wage case the run borrows and gives it back on every way out of the run, with the
// sink closed. The printer keeps the run's width of 140 afterwards.
class Borrowing {
 public:
  explicit Borrowing(TableScreens& s) : s_(s), saved_(s.wageCase) {}
  ~Borrowing() {
    s_.wageCase = saved_;
    s_.printer.closeAfterPrintout();
  }
  Borrowing(const Borrowing&) = delete;
  Borrowing& operator=(const Borrowing&) = delete;

 private:
  TableScreens& s_;
  const WageCase saved_;
};

void SetUpPrinter(RunState& r) {
  Printer& p = r.s.printer;
  PrintLine(r, [&] {
    p.open();
    Item(r, r.s.codes.printerReset);
  });
  if (r.ended) return;
  p.setWidth(kRunWidth);
  ControlLine(r, r.s.codes.printerCondensed);
  ControlLine(r, r.s.codes.printerPitch);
}

}  // namespace

Target PrintTable(TableScreens& s) {
  Ui& ui = s.ui;
  const double number = s.choice.tableNumber;
  if (!(number >= 1 && number <= 10)) return Target::StartScreen;
  const TableSettings& t = kTables[static_cast<std::size_t>(number) - 1];

  StopFooter(ui, ui.colours.status);
  Borrowing borrowing(s);
  RunState r{s, t};
  SetUpPrinter(r);
  if (!r.ended) {
    WageCase& c = s.wageCase;
    c.taxableWage = s.choice.fromAmount;
    c.tableKind = t.tableKind;
    c.childAllowances = 0;
    c.periodAllowance = 0;
    if (t.period != 0) c.period = t.period;
    if (t.singleUnit) c.periodCount = 1;
    if (t.wageTax) WageTaxTable(r);
    else IncomeTaxTable(r);
  }
  // Every way out of the run ends the page, once the table's lines are out.
  Flush(r);
  Guarded(ui, ErrorPlace::TablePageEnd, step::TablePageEnd, [&] {
    s.printer.controlLine(s.codes.printerPageEnd);
    s.printer.flush();
  });
  return Target::StartScreen;
}

}  // namespace zebri
