// Start-up, the start screen with its menu, the manual entry and the end of the program.
#include <array>
#include <cstdio>

#include "app/program.h"
#include "platform/cp437.h"
#include "ui/error_handler.h"
#include "ui/screen.h"

namespace zebri {

namespace {

struct MenuEntry {
  int row;
  const char* label;      // inside the menu box, from column 31
  const char* highlight;  // written over the entry from column 30 when it is selected
  Target target;
};

const std::array<MenuEntry, 7> kMenu = {{
    {6, "Nettolohnberechnung", " Nettolohnberechnung ", Target::WageFormOpen},
    {8, "Stammdatenerfassung", " Stammdatenerfassung ", Target::MasterDataEntry},
    {10, "Einkommensteuer", " Einkommensteuer ", Target::IncomeTax},
    {12, "Tabellen drucken", " Tabellen drucken ", Target::TableSelection},
    {14, "Netto ──> Brutto", " Netto ──> Brutto ", Target::WageFormOpen},
    {16, "Bedienungshinweise", " Bedienungshinweise ", Target::Manual},
    {18, "Ende", " Ende ", Target::End},
}};

constexpr int kEntryCount = static_cast<int>(kMenu.size());
// Entries 1 and 5 share the target WageFormOpen, so the start screen needs their numbers to tell
// them apart.
constexpr int kGrossToNetEntry = 1;
constexpr int kNetToGrossEntry = 5;
constexpr int kEndEntry = kEntryCount;

std::string DateText(const Date& d) {
  char buf[16];
  // The remainders bound the width, so the text fits the buffer; 5 March 1993 gives 05.03.1993.
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d.day % 100, d.month % 100, d.year % 10000);
  return buf;
}

std::string Repeat(std::string_view utf8, int n) {
  std::string s;
  // Converted before repeating, because the widths of the frame count one byte for each character,
  // while a box character takes three bytes in UTF-8.
  const std::string one = Cp437(utf8);
  for (int i = 0; i < n; ++i) s += one;
  return s;
}

// The 22 lines of the frame with the menu box, each 80 characters.
void DrawFrame(Console& con) {
  const std::string across = Repeat("═", 78);
  const std::string edge = Cp437("║");
  auto framed = [&](std::string inner) { return edge + inner + edge; };
  auto noticeRow = [&](int col, std::string_view text) {
    std::string inner(78, ' ');
    // Column 1 is the edge and positions start at 0, so column 4 is position 2. Replacing as many
    // blanks as the text is long keeps the row 78 wide.
    inner.replace(static_cast<std::size_t>(col - 2), text.size(), text);
    return framed(inner);
  };
  auto menuRow = [&](std::string box) {
    std::string inner(78, ' ');
    inner.replace(26, box.size(), box);  // column 28 is position 26 inside the frame
    return framed(inner);
  };
  const std::string bar = Cp437("│");
  const std::string line = Repeat("─", 23);

  con.print(1, 1, Cp437("╔") + across + Cp437("╗"));
  con.writeLine(noticeRow(4, Cp437("Lohnsteuer-Rechner")));
  con.writeLine(noticeRow(8, Cp437("Steuerjahr 1993")));
  con.writeLine(Cp437("╠") + across + Cp437("╣"));
  con.writeLine(menuRow(Cp437("┌") + line + Cp437("┐")));
  for (std::size_t i = 0; i < kMenu.size(); ++i) {
    std::string entry(23, ' ');
    const std::string label = Cp437(kMenu[i].label);
    entry.replace(2, label.size(), label);
    con.writeLine(menuRow(bar + entry + bar));
    if (i + 1 < kMenu.size()) con.writeLine(menuRow(bar + line + bar));
  }
  con.writeLine(menuRow(Cp437("└") + line + Cp437("┘")));
  con.writeLine(Cp437("╠") + across + Cp437("╣"));
  con.writeLine(framed(std::string(78, ' ')));
  con.writeLine(Cp437("╚") + across + Cp437("╝"));
}

// Takes the entry number from 1 and writes in the current colours, so the caller sets them first;
// the same text serves to select and to deselect.
void WriteHighlight(Console& con, int entry) {
  con.print(kMenu[entry - 1].row, 30, Cp437(kMenu[entry - 1].highlight));
}

// The menu's key loop: returns the chosen entry.
int MenuKeyLoop(Program& p) {
  Console& con = p.con;
  for (;;) {
    const Key k = con.waitKey();
    if (k == Key::Char(keych::Enter)) {
      con.setColours(p.ui.colours.normal);
      return p.menuSelection;
    }
    if (k.last() == scan::Down) ++p.menuSelection;
    else if (k.last() == scan::Up) --p.menuSelection;
    else {
      // Other keys leave the selection and the screen as they are.
      con.beep();
      continue;
    }
    // The selection wraps from the first entry to the last and back.
    if (p.menuSelection == 0) p.menuSelection = kEntryCount;
    if (p.menuSelection == kEntryCount + 1) p.menuSelection = 1;
    // The entry just left is always one of the two neighbours, so both are rewritten in normal
    // colours and the direction need not be known. Down from 7 gives 1, with neighbours 7 and 2,
    // and 7 loses its highlight.
    const int above = p.menuSelection == 1 ? kEntryCount : p.menuSelection - 1;
    const int below = p.menuSelection == kEntryCount ? 1 : p.menuSelection + 1;
    con.setColours(p.ui.colours.normal);
    WriteHighlight(con, above);
    WriteHighlight(con, below);
    con.setColours(p.ui.colours.highlight);
    WriteHighlight(con, p.menuSelection);
  }
}

}  // namespace

Target StartProgram(Program& p) {
  p.ui.footers = MakeFooterTexts();
  Guarded(p.ui, ErrorPlace::Other, step::LoadMasterData, [&] { LoadMasterData(p.master); });
  WageCase& w = p.wageCase;
  // Set once at start-up; returning to the menu does not reset them.
  w.period = w.tableKind = w.healthFund = 1;
  w.pensionInsured = w.unemploymentInsured = w.churchTaxLiable = 1;
  return Target::StartScreen;
}

Target ShowStartScreen(Program& p) { return RedrawStartScreen(p); }

Target RedrawStartScreen(Program& p) {
  Console& con = p.con;
  // Derived from the master data at every display, so a changed monitor or printer type takes
  // effect on return to the menu.
  SetColourScheme(p.ui.colours, p.master.monitorType);
  SetPrinterCodes(p.printerCodes, p.master.printerType);
  const std::string dateText = DateText(p.today());

  ClearScreenPlain(con);
  con.setColours(p.ui.colours.normal);
  con.showCursor(false);
  DrawFrame(con);
  // Ten characters from column 69 end at column 78, inside the frame. This and the titles must
  // follow DrawFrame, which would overwrite them.
  con.print(2, 69, dateText);
  con.setColours(p.ui.colours.title);
  con.print(2, 26, "ZEBRI-V 93 / V.3.4");
  con.print(3, 26, Cp437("     gültig ab 01.01.93"));
  con.setColours(p.ui.colours.status);
  // The bytes 0x18 and 0x19 are the up and down arrows of code page 437, so they are added after
  // the conversion.
  con.print(kFooterRow, 3, Cp437("Bitte wählen Sie  ") + "\x18\x19");
  con.setColours(p.ui.colours.normal);
  // The selection and the highlight are set together, because the key loop draws only after an
  // arrow key.
  p.menuSelection = 1;
  con.setColours(p.ui.colours.highlight);
  WriteHighlight(con, 1);

  const int entry = MenuKeyLoop(p);
  con.locate(1, 1, false);
  switch (entry) {
    // The flag must be set on both ways into the wage form, or the direction of the previous
    // calculation would remain.
    case kGrossToNetEntry: p.wageCase.grossFromNet = false; return Target::WageFormOpen;
    case kNetToGrossEntry: p.wageCase.grossFromNet = true; return Target::WageFormOpen;
    // Goes through EndProgram rather than the table's target, so that the screen is cleared first.
    case kEndEntry: return EndProgram(p);
    default: return kMenu[entry - 1].target;
  }
}

Target ShowManual(Program& p) {
  ClearScreenPlain(p.con);
  Guarded(p.ui, ErrorPlace::ManualCommand, step::ManualCommand,
          [&] { p.con.runCommand("LIST BEDIENUNG.DOC"); });
  // The viewer may have written over the screen, so the menu is drawn afresh.
  return Target::StartScreenRedraw;
}

Target EndProgram(Program& p) {
  p.con.clear();
  p.con.setColours(7, 0);
  // Sends the cleared screen out now, since the navigation loop enters no further screen after
  // End.
  p.con.flush();
  return Target::End;
}

}  // namespace zebri
