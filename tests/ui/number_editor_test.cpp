// The numeric field editor on the headless console: keys, exit codes, the check and its messages.
#include "ui/number_editor.h"

#include <gtest/gtest.h>

#include <optional>

#include "editor_fixture.h"
#include "ui/text_editor.h"

namespace zebri {
namespace {

using namespace testing;
using End = EditorFixture::End;

// An empty optional: in Check it equals the exit of a row that names no FieldExit, and differs
// from a row that names one.
constexpr std::optional<FieldExit> kMenu;  // exit: Esc left for the start screen

// One scripted edit and the state it must leave. The script has to end the edit itself, with
// Enter, up, down or Esc; otherwise the run ends as ScriptRanOut and Check fails the row.
struct NumberCase {
  const char* name;
  const char* shown;
  int width;
  int maxIntegerPlaces;
  // Text and single keys mix here through Stroke's implicit constructors; "1234" becomes four key
  // presses.
  std::vector<Stroke> keys;
  std::optional<FieldExit> exit;  // or kMenu
  // Also kUnset for OnUnchanged and BackUnchanged, because numberValue() gives a number just for
  // the two accepted exits.
  double value;                   // kUnset: numberValue not set
  bool enterOnUntouched;
  // Padded with blanks to exactly `width` characters, since that is how many cells are read back.
  const char* cells;
  // Counted from 1, and width + 1 once the cursor stands right of a full field: "1234" typed into
  // three cells ends at 4.
  int position;
  int beeps;
};

// After a jump the fixture holds no result, so numberValue() gives kUnset and enterOnUntouched()
// gives false. Rows with kMenu must therefore expect those two values, while cells, position and
// beeps still show the state at the moment of the jump.
void Check(const NumberCase& c) {
  SCOPED_TRACE(c.name);
  EditorFixture f;
  f.show(c.shown, c.width, c.maxIntegerPlaces);
  const End end = f.run(EditNumberField, c.keys);
  if (c.exit == kMenu) {
    EXPECT_EQ(end, End::StartScreen);
  } else {
    // Has to come before exit() is read: without a result exit() falls back to Accepted and could
    // match by accident. A failure returns from Check alone, so the caller's loop goes on with the
    // next row.
    ASSERT_EQ(end, End::Returned);
    EXPECT_EQ(f.exit(), c.exit);
  }
  // Compared exactly, so the text must convert to the same double as the literal in the row.
  EXPECT_EQ(f.numberValue(), c.value);
  EXPECT_EQ(f.enterOnUntouched(), c.enterOnUntouched);
  EXPECT_EQ(f.cells(), c.cells);
  EXPECT_EQ(f.position(), c.position);
  EXPECT_EQ(f.dev.beeps, c.beeps);
}

// The same key ends differently depending on what came before: Enter at once gives OnUnchanged,
// but after a step right it reads the cells and gives Accepted. For insert, right moves to cell 2
// of "123456", the 9 goes in there and the 6 drops out, leaving 192345 with the cursor on 3.
TEST(NumberEditor, KeysAndExitCodes) {
  using enum FieldExit;
  // clang-format off
  const NumberCase cases[] = {
      {"enter at once: untouched", " 13.40", 6, 3, {kEnter}, OnUnchanged, kUnset, true, " 13.40", 1, 0},
      {"a digit wipes the field", " 13.40", 6, 3, {"7", kEnter}, Accepted, 7, false, "7     ", 2, 0},
      {"a comma wipes too, shown as point", " 13.40", 6, 3, {",5", kEnter}, Accepted, 0.5, false, ".5    ", 3, 0},
      {"comma among digits", " 13.40", 6, 3, {"12,5", kEnter}, Accepted, 12.5, false, "12.5  ", 5, 0},
      {"right, enter: read", " 13.40", 6, 3, {kRight, kEnter}, Accepted, 13.4, false, " 13.40", 2, 0},
      {"up untouched", " 13.40", 6, 3, {kUp}, BackUnchanged, kUnset, false, " 13.40", 1, 0},
      {"down untouched", " 13.40", 6, 3, {kDown}, OnUnchanged, kUnset, false, " 13.40", 1, 0},
      {"back on the first cell, up reads", " 13.40", 6, 3, {kRight, kLeft, kUp}, AcceptedAndBack, 13.4, false, " 13.40", 1, 0},
      {"back on the first cell, down reads", " 13.40", 6, 3, {kRight, kLeft, kDown}, Accepted, 13.4, false, " 13.40", 1, 0},
      {"up and down away from the first cell beep", " 13.40", 6, 3, {"7", kUp, kDown, kEnter}, Accepted, 7, false, "7     ", 2, 2},
      {"backspace on the first cell: enter reads", " 13.40", 6, 3, {kBs, kEnter}, Accepted, 13.4, false, " 13.40", 1, 0},
      {"F1 on the first cell does nothing", " 13.40", 6, 3, {kF1, kEnter}, OnUnchanged, kUnset, true, " 13.40", 1, 0},
      {"F1 away from it is an editing key", " 13.40", 6, 3, {kRight, kF1, kLeft, kEnter}, Accepted, 13.4, false, " 13.40", 1, 0},
      {"another special key is an editing key", " 13.40", 6, 3, {kHome, kEnter}, Accepted, 13.4, false, " 13.40", 1, 0},
      {"a wrong key counts as typed", " 13.40", 6, 3, {kBs, "x", kEnter}, OnUnchanged, kUnset, true, " 13.40", 1, 1},
      {"code 127 is a wrong key", " 13.40", 6, 3, {kRight, Key::Char(127), kEnter}, Accepted, 13.4, false, " 13.40", 2, 1},
      {"full field: right of it, digits ignored", "   ", 3, 3, {"1234", kEnter}, Accepted, 123, false, "123", 4, 0},
      {"backspace right of the field", "   ", 3, 3, {"1234", kBs, kEnter}, Accepted, 12, false, "12 ", 3, 0},
      {"del right of the field does nothing", "   ", 3, 3, {"123", kDel, kEnter}, Accepted, 123, false, "123", 4, 0},
      {"left stops at the first cell, right at the last", "123", 3, 3, {kLeft, kRight, kRight, kRight, "9", kEnter}, Accepted, 129, false, "129", 4, 0},
      {"insert pushes the last character out", "123456", 6, 6, {kRight, kIns, "9", kEnter}, Accepted, 192345, false, "192345", 3, 0},
      {"ins again: overwrite", "123456", 6, 6, {kRight, kIns, kIns, "9", kEnter}, Accepted, 193456, false, "193456", 3, 0},
      {"del on every cell: 0", " 13.40", 6, 3, {kDel, kDel, kDel, kDel, kDel, kDel, kEnter}, Accepted, 0, false, "      ", 1, 0},
      {"ctrl+G deletes under the cursor", "123   ", 6, 3, {kRight, kCtrlG, kEnter}, Accepted, 13, false, "13    ", 2, 0},
      {"backspace deletes left of the cursor", "123   ", 6, 3, {kRight, kRight, kBs, kEnter}, Accepted, 13, false, "13    ", 2, 0},
      {"esc leaves for the start screen", " 13.40", 6, 3, {"4", kEsc}, kMenu, kUnset, false, "4     ", 2, 0},
  };
  // clang-format on
  for (const NumberCase& c : cases) Check(c);
}

// Width 6, at most 2 places before the point; every text is typed on an empty field. A text
// that fails the check beeps (wage case form) and keeps the field; Esc then leaves it.
TEST(NumberEditor, CheckAndConversion) {
  using enum FieldExit;
  // clang-format off
  const NumberCase cases[] = {
      {"three places", "", 6, 2, {"123", kEnter, kEsc}, kMenu, kUnset, false, "123   ", 4, 1},
      {"minus counts as a place", "", 6, 2, {"-12.5", kEnter, kEsc}, kMenu, kUnset, false, "-12.5 ", 6, 1},
      {"minus and one place", "", 6, 2, {"-1.5", kEnter}, Accepted, -1.5, false, "-1.5  ", 5, 0},
      {"nothing left of the point: all count", "", 6, 2, {".55", kEnter, kEsc}, kMenu, kUnset, false, ".55   ", 4, 1},
      {"point and one digit", "", 6, 2, {".5", kEnter}, Accepted, 0.5, false, ".5    ", 3, 0},
      {"two points", "", 6, 2, {"1.2.3", kEnter, kEsc}, kMenu, kUnset, false, "1.2.3 ", 6, 1},
      {"two minus signs", "", 6, 2, {"--5", kEnter, kEsc}, kMenu, kUnset, false, "--5   ", 4, 1},
      {"trailing minus ends the number", "", 6, 2, {"5-", kEnter}, Accepted, 5, false, "5-    ", 3, 0},
      {"inner minus ends the number", "", 6, 5, {"12-3", kEnter}, Accepted, 12, false, "12-3  ", 5, 0},
      {"a lone minus gives 0", "", 6, 2, {"-", kEnter}, Accepted, 0, false, "-     ", 2, 0},
      {"no limit after the point", "", 6, 1, {"1.2345", kEnter}, Accepted, 1.2345, false, "1.2345", 7, 0},
      {"blanks inside are dropped", "1 2   ", 6, 2, {kRight, kEnter}, Accepted, 12, false, "1 2   ", 2, 0},
      {"a failed check keeps the edit going", "", 6, 2, {"123", kEnter, kBs, kEnter}, Accepted, 12, false, "12    ", 3, 1},
  };
  // clang-format on
  for (const NumberCase& c : cases) Check(c);
}

// The blanks at both ends and the one inside drop out of " 1 3.4 ", leaving "13.4", whose two
// places fit the limit of 3. The step right is needed, as Enter on an untouched field would return
// no value.
TEST(NumberEditor, AcceptedTextIsReadFromTheCells) {
  EditorFixture f;
  f.show(" 1 3.4 ", 7, 3);
  ASSERT_EQ(f.run(EditNumberField, {kRight, kEnter}), End::Returned);
  EXPECT_EQ(f.textValue(), "13.4");
  EXPECT_EQ(f.numberValue(), 13.4);
}

// Outside the wage case form an input error is a message on the footer line with a prompt; the
// key that answers it is used for nothing else.
TEST(NumberEditor, MessageForm) {
  struct MessageCase {
    const char* typed;  // Enter follows unless the error is the key itself
    const char* message;
  };
  // clang-format off
  const MessageCase cases[] = {
      {"a", "Es sind nur numerische Zeichen zulässig"},
      {"1.2.3", "Nur 1 Komma kann eingegeben werden"},
      {"--5", "Es ist nur 1 Minuszeichen am Anfang zulässig"},
      {"123", "zu viele Vorkommastellen oder falsche Eingabe"},
      {"--1.2.3", "Nur 1 Komma kann eingegeben werden"},            // the first error from the right
      {"1.2.--3", "Es ist nur 1 Minuszeichen am Anfang zulässig"},  // decides
  };
  // clang-format on
  const std::uint8_t status = AttributeOf(10, 1), normal = AttributeOf(15, 1);
  const std::uint8_t field = AttributeOf(kFieldColours.fg, kFieldColours.bg);
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.typed);
    EditorFixture f;
    // Set before run(), which copies it into the field description.
    f.beepOnly = false;
    // The footer goes up before show(), which leaves the field's colours in effect for the editor.
    // It gives the message something to cover and the end of the test something to find restored.
    f.con.setColours(f.ui.colours.status);
    f.con.print(21, 3, f.ui.footers.footerEscMenu);
    f.show("", 9, 2);
    // The letter is refused as soon as it is typed, so no Enter follows: it would answer the
    // prompt, and the 9 would then land in the field.
    const bool keyError = std::string(c.typed) == "a";
    std::vector<Stroke> keys{c.typed};
    if (!keyError) keys.push_back(kEnter);
    keys.insert(keys.end(), {"9", kEsc});  // 9 answers the prompt
    ASSERT_EQ(f.run(EditNumberField, keys), End::StartScreen);
    EXPECT_EQ(f.dev.beeps, 1);

    // The field lies on row 10, so a key wait with the cursor on row 21 belongs to the prompt. The
    // pointer stays valid because no more shots are added after the run.
    const RecordingDevice::Shot* prompt = nullptr;
    for (const auto& s : f.dev.shots)
      if (s.cursor.row == 21) prompt = &s;
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->cursor, (CursorState{21, 78, true}));
    // In CP437 each character is one byte, so the size counts cells; in UTF-8 the ä would count
    // twice.
    const std::string message = Shown(c.message);
    const std::string promptText = Shown("                      <─┘");
    // First column after the message. The 39 characters of the first message fill columns 3 to 41,
    // giving 42; the longest has 45 and ends at 47, clear of the prompt text at 53.
    const int messageEnd = 3 + static_cast<int>(message.size());
    for (int col = 3; col <= 78; ++col) {
      const Cell cell = prompt->cells[CellIndex(21, col)];
      SCOPED_TRACE(col);
      if (col < messageEnd) {
        EXPECT_EQ(cell, (Cell{static_cast<std::uint8_t>(message[col - 3]), status}));
      } else if (col < 53) {
        EXPECT_EQ(cell, (Cell{' ', field}));  // footerBlank in the colours in effect
      } else if (col < 78) {
        EXPECT_EQ(cell, (Cell{static_cast<std::uint8_t>(promptText[col - 53]), status}));
      } else {
        EXPECT_EQ(cell, (Cell{' ', field}));
      }
    }

    EXPECT_EQ(f.con.textAt(21, 3, 77), f.ui.footers.footerEscMenu);
    // The text alone would not do: the prompt also changed colours on this line, and they must be
    // back too.
    for (int col = 3; col <= 79; ++col) EXPECT_EQ(f.con.attrAt(21, col), status) << col;
    EXPECT_EQ(f.con.attribute(), normal);
    // For the refused letter a blank here also shows that the 9 was used up by the prompt.
    EXPECT_EQ(f.cells().substr(0, 1), keyError ? " " : std::string(1, c.typed[0]));
  }
}

// The editor writes in the colours in effect; only a message sets them, to the normal pair.
TEST(NumberEditor, WritesInTheColoursInEffect) {
  EditorFixture f;
  f.beepOnly = false;
  f.show("", 6, 5);
  // The letter brings up the message and the first Enter merely answers it; the 2 then joins the 1
  // and the second Enter accepts 12. The 1 was written before the message and the 2 after it,
  // hence the different colours of the two cells.
  ASSERT_EQ(f.run(EditNumberField, {"1", "a", kEnter, "2", kEnter}), End::Returned);
  EXPECT_EQ(f.numberValue(), 12);
  EXPECT_EQ(f.con.attrAt(kFieldRow, kFieldCol), AttributeOf(kFieldColours.fg, kFieldColours.bg));
  EXPECT_EQ(f.con.attrAt(kFieldRow, kFieldCol + 1), AttributeOf(15, 1));
}

// Calls the editors directly instead of through run(), which would catch the Jump and turn it into
// an End.
TEST(FieldEditors, EscUnwindsToTheStartScreen) {
  for (auto editor : {EditNumberField, EditTextField}) {
    // An untouched field, then one already moved in and typed into. The first list names its type
    // so that the second can be a plain braced list.
    for (const std::vector<Stroke>& keys : {std::vector<Stroke>{kEsc}, {kRight, "1", kEsc}}) {
      EditorFixture f;
      f.show("12", 6, 3);
      bool jumped = false;
      for (const Stroke& s : keys) f.dev.keys.insert(f.dev.keys.end(), s.keys.begin(), s.keys.end());
      try {
        editor(f.ui, f.field);
      } catch (const Jump& j) {
        // Without this flag an editor that simply returned would skip the catch block and pass
        // unnoticed.
        jumped = true;
        EXPECT_EQ(j.target, Target::StartScreen);
      }
      EXPECT_TRUE(jumped);
      EXPECT_TRUE(f.dev.keys.empty());
    }
  }
}

}  // namespace
}  // namespace zebri
