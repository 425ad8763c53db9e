// The text field editor on the headless console. ¤ stands for the code 255 of a typed blank.
#include "ui/text_editor.h"

#include <gtest/gtest.h>

#include "editor_fixture.h"

namespace zebri {
namespace {

using namespace testing;
using End = EditorFixture::End;

// One row is a whole editing session. Its keys must end with one that leaves the editor, because
// the test asserts that the editor returned.
struct TextCase {
  const char* name;
  const char* shown;
  int width;
  std::vector<Stroke> keys;
  FieldExit exit;
  // An empty string is a real result, as when Del removes every character, and differs from the
  // unset marker that goes with both unchanged exits.
  const char* text;  // "<unset>": textValue not set
  const char* cells;
  // Counted from 1, and one past the width once the last cell is filled: "ABCD" typed into 3 cells
  // ends at 4.
  int position;
  int beeps;
};

TEST(TextEditor, KeysAndExitCodes) {
  using enum FieldExit;
  // clang-format off
  const TextCase cases[] = {
      {"enter at once: untouched", "ABC", 9, {kEnter}, OnUnchanged, "<unset>", "ABC      ", 1, 0},
      {"a letter wipes the field", "ABC", 9, {"B", kEnter}, Accepted, "B", "B        ", 2, 0},
      {"a typed blank is 255", "ABC", 9, {"A B", kEnter}, Accepted, "A¤B", "A¤B      ", 4, 0},
      {"shown blanks are dropped", "AB CD", 9, {kRight, kEnter}, Accepted, "ABCD", "AB CD    ", 2, 0},
      {"del on every character", "ABCDE", 9, {kDel, kDel, kDel, kDel, kDel, kEnter}, Accepted, "", "         ", 1, 0},
      {"tab wipes and places nothing", "ABC", 9, {kTab, kEnter}, OnUnchanged, "<unset>", "         ", 1, 0},
      {"code 1 away from the first cell", "ABC", 9, {kRight, Key::Char(1), kEnter}, Accepted, "ABC", "ABC      ", 2, 0},
      {"ctrl+G on the first cell does not wipe", "ABC", 9, {kCtrlG, kEnter}, Accepted, "BC", "BC       ", 1, 0},
      {"backspace on the first cell: enter reads", "ABC", 9, {kBs, kEnter}, Accepted, "ABC", "ABC      ", 1, 0},
      {"typing past the last cell is ignored", "", 3, {"ABCD", kEnter}, Accepted, "ABC", "ABC", 4, 0},
      {"insert pushes the last character out", "ABCDEFGHI", 9, {kRight, kIns, "x", kEnter}, Accepted, "AxBCDEFGH", "AxBCDEFGH", 3, 0},
      {"national letters, symbols and 127 are placed", "", 9, {"äß►▼⌂", kEnter}, Accepted, "äß►▼⌂", "äß►▼⌂    ", 6, 0},
      {"a double quote is refused", "ABC", 9, {"\"", kEnter}, OnUnchanged, "<unset>", "ABC      ", 1, 1},
      {"up untouched", "ABC", 9, {kUp}, BackUnchanged, "<unset>", "ABC      ", 1, 0},
      {"down untouched", "ABC", 9, {kDown}, OnUnchanged, "<unset>", "ABC      ", 1, 0},
      {"back on the first cell, up reads", "ABC", 9, {kRight, kLeft, kUp}, AcceptedAndBack, "ABC", "ABC      ", 1, 0},
      {"up away from the first cell beeps", "ABC", 9, {"A", kUp, kEnter}, Accepted, "A", "A        ", 2, 1},
  };
  // clang-format on
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each row keeps beeps, values and cells from carrying over.
    EditorFixture f;
    f.show(c.shown, c.width);
    // ASSERT leaves the whole test on failure, so later rows do not run; the EXPECT checks below
    // let them continue.
    ASSERT_EQ(f.run(EditTextField, c.keys), End::Returned);
    EXPECT_EQ(f.exit(), c.exit);
    EXPECT_EQ(f.textValue(), Shown(c.text));
    EXPECT_FALSE(f.enterOnUntouched());  // only the number editor tells it
    EXPECT_EQ(f.numberValue(), kUnset);
    // Checked apart from the text because the two can differ: Tab blanks the cells yet exits as
    // unchanged with no text set, and "AB CD" stays on screen while the text read is "ABCD".
    EXPECT_EQ(f.cells(), Shown(c.cells));
    EXPECT_EQ(f.position(), c.position);
    // An exact count, so rows with 0 also prove that ignored keys, such as typing past the last
    // cell, stay silent.
    EXPECT_EQ(f.dev.beeps, c.beeps);
  }
}

}  // namespace
}  // namespace zebri
