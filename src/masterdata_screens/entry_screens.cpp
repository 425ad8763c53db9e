// Master data entry: screen A (funds), B (church tax and chamber levy), C (printer and monitor),
// each a run over its part of one table of fields, a prompt, and the save question at the end.
#include "masterdata_screens/entry_screens.h"

#include <array>
#include <string>

#include "masterdata/master_fields.h"
#include "platform/cp437.h"
#include "text/number_text.h"
#include "ui/error_handler.h"
#include "ui/field_loop.h"
#include "ui/screen.h"

namespace zebri {

namespace {

// Where a master data field stands on its screen; what it takes comes from kMasterFields.
struct EntryField {
  char screen;
  int row;
  int column;  // first cell of the field
  int displayColumn;
};

// In editing order, which is the order of kMasterFields; each screen's fields follow one another.
constexpr std::array<EntryField, kMasterFields.size()> kFields = {{
    {'A', 11, 35, 35},
    {'A', 11, 56, 56},
    {'A', 12, 35, 35},
    {'A', 12, 56, 56},
    {'A', 13, 35, 35},
    {'A', 13, 56, 56},
    {'A', 14, 35, 35},
    {'A', 14, 56, 56},
    {'A', 15, 35, 35},
    {'A', 15, 56, 56},
    {'B', 8, 58, 58},
    {'B', 9, 58, 58},
    {'B', 14, 58, 58},
    {'B', 15, 55, 55},
    {'B', 16, 55, 55},
    {'C', 10, 45, 46},
    {'C', 17, 45, 46},
}};

struct FieldRange {
  int first;
  int last;
};

constexpr FieldRange FieldsOf(char screen) {
  FieldRange r{-1, -1};
  for (int k = 0; k < static_cast<int>(kFields.size()); ++k) {
    if (kFields[static_cast<std::size_t>(k)].screen != screen) continue;
    if (r.first < 0) r.first = k;
    r.last = k;
  }
  return r;
}

constexpr FieldRange kScreenA = FieldsOf('A'), kScreenB = FieldsOf('B'), kScreenC = FieldsOf('C');
constexpr int kPrinter = kScreenC.first, kMonitor = kScreenC.last;
static_assert(kScreenA.last - kScreenA.first == 9 && kScreenB.last - kScreenB.first == 4 &&
              kMonitor == kPrinter + 1);

constexpr const char* kTitle = "S T A M M D A T E N E R F A S S U N G";

const MasterFieldRule& MasterRule(int k) { return kMasterFields[static_cast<std::size_t>(k)]; }

// A field's value in its display form.
std::string Shown(MasterData& m, int k) {
  const MasterFieldRule& rule = MasterRule(k);
  return rule.text ? TextOf(m, rule) : FormatMasked(rule.mask, NumberOf(m, rule));
}

void ShowValue(Console& con, MasterData& m, int k) {
  const EntryField& f = kFields[static_cast<std::size_t>(k)];
  con.print(f.row, f.displayColumn, Shown(m, k));
}

// One field until it is left; a printer or monitor value out of range beeps, blanks the field
// and edits it again (the refused value stays stored until it is replaced).
FieldMove EditEntryField(Ui& ui, MasterData& m, int k) {
  const EntryField& f = kFields[static_cast<std::size_t>(k)];
  const MasterFieldRule& rule = MasterRule(k);
  const FieldSpec spec{.row = f.row,
                       .inputColumn = f.column,
                       .width = rule.width,
                       .maxIntegerPlaces = rule.maxIntegerPlaces,
                       .displayColumn = f.displayColumn,
                       .text = rule.text,
                       .mask = rule.mask,
                       .accepted = rule.accepted};
  FieldHooks hooks;
  if (rule.text) hooks.text = &TextOf(m, rule);
  else hooks.number = &NumberOf(m, rule);
  hooks.showUnchanged = rule.accepted.checked;
  return EditScreenField(ui, spec, hooks);
}

// Edits the fields first to last in order. Back from the first field stays on it when
// `stayOnFirst`, else it leaves the screen (FieldMove::Back); forward from the last gives Forward.
FieldMove EditFields(Ui& ui, MasterData& m, int first, int last, bool stayOnFirst) {
  int k = first;
  for (;;) {
    if (EditEntryField(ui, m, k) == FieldMove::Forward) {
      if (k == last) return FieldMove::Forward;
      ++k;
    } else if (k > first) {
      --k;
    } else if (!stayOnFirst) {
      return FieldMove::Back;
    }
  }
}

void ContinueFooter(Ui& ui) { WriteStatusLine(ui, 2, ui.footers.footerContinueCorrect); }

void DrawTitle(Ui& ui) {
  Console& con = ui.con;
  con.setColours(ui.colours.normal);
  ClearFrameInterior(con);
  con.setColours(ui.colours.title);
  con.print(2, 22, kTitle);
  con.setColours(ui.colours.normal);
}

void DrawFundTable(Ui& ui, MasterData& m) {
  Console& con = ui.con;
  con.print(9, 19, "Nr.            Bezeichnung       Prozentsatz");
  con.print(10, 19, std::string(44, '-'));
  for (int i = 1; i <= 5; ++i) {
    con.print(10 + i, 19, "<  >           <         >          <      >");
    con.print(10 + i, 21, std::to_string(i));
  }
  for (int k = kScreenA.first; k <= kScreenA.last; ++k) ShowValue(con, m, k);
}

void DrawLevyLabels(Ui& ui, MasterData& m) {
  Console& con = ui.con;
  con.print(6, 10, "B) Kirchensteuer");
  con.print(8, 13, "Kirchensteuersatz in % der Lohnsteuer       <      >");
  con.showCursor(true);
  ShowValue(con, m, kScreenB.first);
  con.print(9, 13, "Pauschal-Kirchensteuersatz (Direktvers.)    <      >");
  ShowValue(con, m, kScreenB.first + 1);
  con.print(12, 10, "C) Arbeitskammer");
  con.print(14, 13, "Prozentsatz vom Bruttolohn                  <      >");
  ShowValue(con, m, kScreenB.first + 2);
  con.print(15, 13, "ab wieviel DM vom Bruttolohn             <         >");
  ShowValue(con, m, kScreenB.first + 3);
  con.print(16, 13, Cp437("bis wieviel DM höchstens                 <         >"));
  ShowValue(con, m, kScreenB.last);
}

void DrawDeviceChoice(Ui& ui, MasterData& m) {
  Console& con = ui.con;
  con.print(6, 10, "D) Druckeranwahl");
  con.print(8, 13, "1 = EPSON-Drucker");
  con.print(9, 13, "2 = IBM-Drucker");
  con.print(10, 13, "3 = HP-Laserjet");
  con.print(10, 43, " <  >");
  ShowValue(con, m, kPrinter);
  con.print(14, 10, "E) Monitorwahl");
  con.print(16, 13, Cp437("1 = Schwarz/Weiß-Monitor"));
  con.print(17, 13, "2 = Farb-Monitor");
  con.print(17, 43, " <  >");
  ShowValue(con, m, kMonitor);
}

enum class Choice { GoOn, Correct };

// The prompt after a screen's last field. Screens A and B also go on with Enter and
// cursor-down; only the last character of a key's code is compared with 80 and 72, so "P" and
// "H" count as those. Other keys are ignored.
Choice PromptAfterScreen(Ui& ui, bool enterAndDownGoOn) {
  Console& con = ui.con;
  con.locate(kFooterRow, 70, true);
  for (;;) {
    const Key k = con.waitKey();
    if (k.ch == 'W' || k.ch == 'w') return Choice::GoOn;
    if (enterAndDownGoOn && (k.ch == keych::Enter || k.last() == scan::Down)) return Choice::GoOn;
    if (k.ch == 'K' || k.ch == 'k' || k.last() == scan::Up) return Choice::Correct;
  }
}

Target SaveQuestion(Ui& ui, MasterData& m) {
  Console& con = ui.con;
  con.beep();
  for (int row = 13; row <= 18; ++row) con.print(row, 21, std::string(35, ' '));
  // clang-format off
  static const std::array<std::string, 5> kBox = {
      Cp437("╓───────────────────────────────╖"),
      Cp437("║     Stammdaten speichern ?    ║"),
      Cp437("╟───────────────────────────────╢"),
      Cp437("║       j(a)  oder  n(ein)      ║"),
      Cp437("╙───────────────────────────────╜"),
  };
  // clang-format on
  con.setColours(ui.colours.status);
  for (std::size_t i = 0; i < kBox.size(); ++i) con.print(13 + static_cast<int>(i), 22, kBox[i]);
  con.setColours(ui.colours.normal);
  con.locate(kFooterRow, 70, true);
  for (;;) {
    const Key k = con.waitKey();
    if (k.ch == 'J' || k.ch == 'j') {
      Guarded(ui, ErrorPlace::Other, step::SaveMasterData, [&] { SaveMasterData(m); });
      return Target::StartScreenRedraw;
    }
    if (k.ch == 'N' || k.ch == 'n') return Target::StartScreenRedraw;
  }
}

enum class Step { ScreenA, FundTable, ScreenB, LevyLabels, ScreenC, PrinterField, Save };

}  // namespace

Target MasterDataEntry(Ui& ui, MasterData& master) {
  Step step = Step::ScreenA;
  for (;;) {
    switch (step) {
      case Step::ScreenA:
        DrawTitle(ui);
        ui.con.print(6, 32, "A) Krankenkassen");
        step = Step::FundTable;
        break;
      case Step::FundTable:
        DrawFundTable(ui, master);
        WriteEscMenuFooter(ui);
        EditFields(ui, master, kScreenA.first, kScreenA.last, true);
        ContinueFooter(ui);
        step = PromptAfterScreen(ui, true) == Choice::GoOn ? Step::ScreenB : Step::FundTable;
        break;
      case Step::ScreenB:
        DrawTitle(ui);
        step = Step::LevyLabels;
        break;
      case Step::LevyLabels:
        DrawLevyLabels(ui, master);
        WriteEscMenuFooter(ui);
        if (EditFields(ui, master, kScreenB.first, kScreenB.last, false) == FieldMove::Back) {
          step = Step::ScreenA;
          break;
        }
        ContinueFooter(ui);
        step = PromptAfterScreen(ui, true) == Choice::GoOn ? Step::ScreenC : Step::LevyLabels;
        break;
      case Step::ScreenC:
        DrawTitle(ui);
        DrawDeviceChoice(ui, master);
        WriteEscMenuFooter(ui);
        step = Step::PrinterField;
        break;
      case Step::PrinterField:
        // The correction key comes back here without drawing anything again.
        if (EditFields(ui, master, kPrinter, kMonitor, false) == FieldMove::Back) {
          step = Step::ScreenB;
          break;
        }
        ContinueFooter(ui);
        step = PromptAfterScreen(ui, false) == Choice::GoOn ? Step::Save : Step::PrinterField;
        break;
      case Step::Save: return SaveQuestion(ui, master);
    }
  }
}

}  // namespace zebri
