// The start screen and its menu, start-up and the end, on the headless console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program.h"
#include "platform/cp437.h"
#include "support/temp_dir.h"
#include "ui/headless_device.h"

namespace zebri {
namespace {

using testing::kExampleStammDat;
using testing::TempDir;

// The fields are day, month, year, so this date shows as "07.01.1993"; with it pinned, the date
// check does not depend on the day the tests run.
Date FixedDate() { return Date{7, 1, 1993}; }

// One program on a headless console with its own directory. Keys are queued on dev before run(),
// since nothing can press one while the program runs; the checks then read the screen, the beeps
// and the program's state as they were left.
struct Fixture {
  explicit Fixture(std::string_view stamm = kExampleStammDat, const char* name = "Stamm.dat") {
    // An empty text writes no file at all, which gives the start-up without Stamm.dat.
    if (!stamm.empty()) dir.write(name, stamm);
    p.today = FixedDate;
  }
  // Runs the program until the script ends or the program does; returns whether it ended.
  bool run() {
    // A script that runs out while the program wants another key throws out of RunProgram. False
    // therefore means "still waiting for input", with the last screen intact for the checks and
    // status still -1.
    try {
      status = RunProgram(p);
      return true;
    } catch (const ScriptExhausted&) { return false; }
  }
  // Here len counts screen cells, not bytes: three cells of "╔══" come back as nine bytes of
  // UTF-8.
  std::string text(int row, int col, int len) const { return Utf8FromCp437(p.con.textAt(row, col, len)); }
  std::uint8_t attr(int row, int col) const { return p.con.attrAt(row, col); }

  TempDir dir;
  HeadlessDevice dev;
  // Members are built in the order declared, so dev must stay above p, which is constructed from
  // it.
  Program p{dev};
  int status = -1;
};

// No key is queued, so the run stops at the menu's first key wait and the untouched start screen
// is checked.
TEST(StartScreen, DrawsFrameTitleDateMenuAndPrompt) {
  Fixture f;
  EXPECT_FALSE(f.run());
  EXPECT_EQ(f.text(1, 1, 3), "╔══");
  EXPECT_EQ(f.text(1, 79, 2), "═╗");
  EXPECT_EQ(f.text(4, 1, 1), "╠");
  EXPECT_EQ(f.text(20, 80, 1), "╣");
  EXPECT_EQ(f.text(22, 1, 2), "╚═");
  EXPECT_EQ(f.text(22, 80, 1), "╝");
  EXPECT_EQ(f.text(21, 1, 1), "║");
  EXPECT_EQ(f.text(21, 80, 1), "║");
  EXPECT_EQ(f.text(2, 26, 18), "ZEBRI-V 93 / V.3.4");
  EXPECT_EQ(f.text(3, 26, 23), "     gültig ab 01.01.93");
  EXPECT_EQ(f.text(2, 69, 10), "07.01.1993");
  EXPECT_EQ(f.text(21, 3, 20), "Bitte wählen Sie  ↑↓");
  EXPECT_EQ(f.text(5, 28, 25), "┌───────────────────────┐");
  EXPECT_EQ(f.text(7, 28, 25), "│───────────────────────│");
  EXPECT_EQ(f.text(19, 28, 25), "└───────────────────────┘");
  EXPECT_EQ(f.text(6, 30, 21), " Nettolohnberechnung ");
  EXPECT_EQ(f.text(14, 28, 25), "│  Netto ──> Brutto     │");
  EXPECT_EQ(f.text(18, 31, 4), "Ende");
  for (int row = 23; row <= 25; ++row) EXPECT_EQ(f.text(row, 1, 80), std::string(80, ' '));
  EXPECT_FALSE(f.dev.shownCursor.visible);
}

// Colour monitor (the sample data say 2): normal 15 on 1, highlight 15 on 4, title 14 on 1,
// status 10 on 1. Monochrome: everything 7 on 0 but the highlight, 0 on 7.
TEST(StartScreen, ColoursFollowTheMonitorType) {
  struct Case {
    char monitor;
    std::uint8_t normal, highlight, title, status;
  };
  // An attribute holds the background in its high four bits and the text colour in its low four:
  // 15 on 4 is 0x4F, 14 on 1 is 0x1E.
  for (Case c : {Case{'2', 0x1F, 0x4F, 0x1E, 0x1A}, Case{'1', 0x07, 0x70, 0x07, 0x07}}) {
    std::string stamm(kExampleStammDat);
    // The monitor type must stay the third character from the end of the sample text; a change to
    // the sample's tail would make this overwrite something else.
    stamm[stamm.size() - 3] = c.monitor;
    Fixture f(stamm);
    f.run();
    SCOPED_TRACE(c.monitor);
    EXPECT_EQ(f.attr(1, 1), c.normal);
    EXPECT_EQ(f.attr(8, 31), c.normal);
    EXPECT_EQ(f.attr(6, 30), c.highlight);
    // The highlight bar covers the 21 columns 30 to 50; column 29 beside it keeps the normal
    // colours.
    EXPECT_EQ(f.attr(6, 50), c.highlight);
    EXPECT_EQ(f.attr(6, 29), c.normal);
    EXPECT_EQ(f.attr(2, 26), c.title);
    EXPECT_EQ(f.attr(21, 3), c.status);
    EXPECT_EQ(f.attr(24, 1), 0x07);
  }
}

// Which entries are highlighted after a row of keys, and how often it beeped.
TEST(StartScreen, MenuKeysMoveWrapAndBeep) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    int selected;
    int beeps;
  };
  // 72 and 80 are the codes of the up and down arrows and also of the letters H and P, whereas p
  // is 112 and h is 104; the letter cases below rest on this.
  const Key up = Key::Special(72), down = Key::Special(80);
  // clang-format off
  const std::vector<Case> cases = {
      {"down", {down}, 2, 0},
      {"down twice, up", {down, down, up}, 2, 0},
      {"up on the first wraps to Ende", {up}, 7, 0},
      {"down on Ende wraps to the first", {up, down}, 1, 0},
      {"letters P and H move", {Key::Char('P'), Key::Char('P'), Key::Char('H')}, 2, 0},
      {"p and h only beep", {Key::Char('p'), Key::Char('h')}, 1, 2},
      {"Esc only beeps", {Key::Char(27)}, 1, 1},
      {"other keys beep", {Key::Char('1'), Key::Special(77), Key::Char(' ')}, 1, 3},
  };
  // clang-format on
  for (const Case& c : cases) {
    Fixture f;
    for (Key k : c.keys) f.dev.press(k);
    f.run();
    SCOPED_TRACE(c.name);
    EXPECT_EQ(f.p.menuSelection, c.selected);
    EXPECT_EQ(f.dev.beeps, c.beeps);
    // Every entry is looked at, not just the selected one, so a highlight left behind on the old
    // entry fails too. Entry 1 stands in row 6, entry 7 in row 18.
    for (int entry = 1; entry <= 7; ++entry) {
      const int row = 4 + 2 * entry;
      EXPECT_EQ(f.attr(row, 31), entry == c.selected ? 0x4F : 0x1F) << "entry " << entry;
      EXPECT_EQ(f.attr(row, 30), f.attr(row, 31)) << "entry " << entry;
    }
  }
}

// Each entry opens its screen; the title (or first text) shows where the menu went.
TEST(StartScreen, EntriesOpenTheirScreens) {
  struct Case {
    int downs;
    int row, col;
    const char* text;
  };
  for (Case c : {Case{0, 2, 19, "N E T T O L O H N B E R E C H N U N G   '93"},
                 Case{1, 2, 22, "S T A M M D A T E N E R F A S S U N G"},
                 Case{2, 2, 19, "   E I N K O M M E N S T E U E R    '93       "},
                 Case{3, 2, 19, "T A B E L L E N  '93       D R U C K E N   "},
                 Case{4, 2, 19, "N E T T O       ──>     B R U T T O   '93"}}) {
    Fixture f;
    for (int i = 0; i < c.downs; ++i) f.dev.press(Key::Special(80));
    f.dev.enter();
    f.run();
    SCOPED_TRACE(c.text);
    EXPECT_EQ(f.dev.beeps, 0);
    // The length is taken from the CP437 text, one byte per cell; the UTF-8 text is longer
    // wherever it holds "──>".
    EXPECT_EQ(f.text(c.row, c.col, static_cast<int>(Cp437(c.text).size())), c.text);
  }
}

TEST(StartScreen, MonitorChangeTakesEffectOnTheNextStartScreen) {
  Fixture f;
  f.run();
  EXPECT_EQ(f.attr(1, 1), 0x1F);
  f.p.master.monitorType = 1;  // changed in memory, not saved
  // With no keys left the redraw ends in the same exception at its key wait, after the screen has
  // been drawn.
  try {
    RedrawStartScreen(f.p);
  } catch (const ScriptExhausted&) {}
  EXPECT_EQ(f.attr(1, 1), 0x07);
  EXPECT_EQ(f.attr(6, 30), 0x70);
  f.p.master.monitorType = 5;  // any other value keeps the scheme
  try {
    RedrawStartScreen(f.p);
  } catch (const ScriptExhausted&) {}
  EXPECT_EQ(f.attr(6, 30), 0x70);
}

TEST(StartScreen, DateIsTakenWhenTheScreenIsDrawn) {
  Fixture f;
  f.run();
  // Swapped after the first drawing, so the new date can appear only if the redraw asks for it
  // again.
  f.p.today = [] { return Date{31, 12, 1993}; };
  try {
    RedrawStartScreen(f.p);
  } catch (const ScriptExhausted&) {}
  EXPECT_EQ(f.text(2, 69, 10), "31.12.1993");
}

TEST(StartScreen, ManualRunsTheViewerThenRedraws) {
  Fixture f;
  // Up from entry 1 wraps to 7, and the second one reaches 6.
  f.dev.press(Key::Special(72)).press(Key::Special(72)).enter();  // entry 6
  f.dev.press(Key::Special(80));                                  // on the redrawn start screen
  f.run();
  ASSERT_EQ(f.dev.commands.size(), 1u);
  EXPECT_EQ(f.dev.commands[0], "LIST BEDIENUNG.DOC");
  EXPECT_EQ(f.p.menuSelection, 2);  // the redrawn menu started at entry 1
  EXPECT_EQ(f.dev.beeps, 0);
}

TEST(StartScreen, ManualWithoutInterpreterReturnsSilently) {
  Fixture f;
  f.dev.noInterpreter = true;
  // Entry 6 was selected here, so the 1 checked below shows that the menu started afresh.
  f.dev.press(Key::Special(72)).press(Key::Special(72)).enter();
  f.run();
  EXPECT_EQ(f.dev.beeps, 0);
  EXPECT_EQ(f.text(2, 26, 18), "ZEBRI-V 93 / V.3.4");
  EXPECT_EQ(f.p.menuSelection, 1);
}

TEST(StartScreen, EndClearsTheScreenAndEnds) {
  Fixture f;
  f.dev.press(Key::Special(72)).enter();
  ASSERT_TRUE(f.run());
  EXPECT_EQ(f.status, 0);
  EXPECT_EQ(f.text(1, 1, 80), std::string(80, ' '));
  // The cleared cells keep the scheme's colours while the console's current attribute is back at
  // 0x07 for whatever is written next.
  EXPECT_EQ(f.attr(1, 1), 0x1F);  // cleared in the colours in effect
  EXPECT_EQ(f.p.con.attribute(), 0x07);
}

TEST(StartUp, MissingStammDatEndsWithMessage) {
  Fixture f("");
  ASSERT_TRUE(f.run());
  EXPECT_EQ(f.status, 1);
  EXPECT_EQ(f.dev.beeps, 1);
  EXPECT_EQ(f.text(10, 10, 19), "Es fehlen Dateien !");
  EXPECT_EQ(f.attr(10, 10), 0x07);
  EXPECT_EQ(f.text(1, 1, 80), std::string(80, ' '));
  EXPECT_EQ(f.dev.exitMessage, "Es fehlen Dateien !");
}

TEST(StartUp, ShortStammDatEndsAfterAKey) {
  Fixture f("\"AOK\",13.4,\"BEK\",12\r\n");
  // The message waits for this key: without it the script would run out and run() would return
  // false. The empty queue below shows that the key was consumed.
  f.dev.press(Key::Char('x'));
  ASSERT_TRUE(f.run());
  EXPECT_EQ(f.status, 1);
  EXPECT_EQ(f.dev.beeps, 1);
  EXPECT_TRUE(f.dev.keys.empty());
  EXPECT_EQ(f.text(21, 3, 33), "Die Dateien sind nicht in Ordnung");
  EXPECT_EQ(f.attr(21, 3), 0x07);  // readable before the colour scheme is set
}

TEST(StartUp, UpperCaseStammDatIsFound) {
  Fixture f(kExampleStammDat, "STAMM.DAT");
  EXPECT_FALSE(f.run());
  EXPECT_EQ(f.text(2, 26, 18), "ZEBRI-V 93 / V.3.4");
  EXPECT_EQ(f.p.master.funds[0].rate, 13.4);
}

TEST(StartUp, GivesTheWageCaseItsStartValues) {
  Fixture f;
  // No key is given, so no form has been opened and these are the values set at start-up. By the
  // form's help lines, period 1 is the monthly table and table kind 1 the general one.
  f.run();
  const WageCase& w = f.p.wageCase;
  EXPECT_EQ(w.period, 1);
  EXPECT_EQ(w.tableKind, 1);
  EXPECT_EQ(w.healthFund, 1);
  EXPECT_EQ(w.pensionInsured, 1);
  EXPECT_EQ(w.unemploymentInsured, 1);
  EXPECT_EQ(w.churchTaxLiable, 1);
  EXPECT_EQ(w.taxClass, 0);
  EXPECT_EQ(w.grossWage, 0);
}

}  // namespace
}  // namespace zebri
