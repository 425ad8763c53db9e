// The central error handler on the headless console: what it shows, how it waits, and where
// it goes, by error code and place.
#include "ui/error_handler.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "editor_fixture.h"
#include "platform/cp437.h"
#include "ui/headless_device.h"

namespace zebri {
namespace {

constexpr std::uint8_t kNormal = AttributeOf(15, 1);
constexpr std::uint8_t kStatus = AttributeOf(10, 1);

struct Fixture {
  Fixture() {
    ui.colours = kColourScheme;
    con.setColours(ui.colours.normal);
    con.clear();
  }
  std::string text(int row, int col, int len) const { return Utf8FromCp437(con.textAt(row, col, len)); }

  testing::RecordingDevice dev;
  Console con{dev};
  Ui ui{con};
};

// The outcome of one call: an ErrorOutcome, or a jump out of the failed step.
struct Result {
  std::optional<ErrorOutcome> outcome;
  std::optional<Target> jump;
};

Result Handle(Fixture& f, int code, ErrorPlace place, int stepNumber = 3) {
  Result r;
  try {
    r.outcome = HandleRunError(f.ui, code, place, stepNumber);
  } catch (const Jump& j) { r.jump = j.target; }
  return r;
}

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

const std::string kPaper = " Kein Papier im Drucker !  " + Blanks(50);
const std::string kDevice = " Bitte Gerät/Drucker überprüfen    " + Blanks(42);
const std::string kTimeout = " Überprüfen Sie bitte die Peripherie " + Blanks(39);

// Handled with a key press or none; the message stands at row 21, column 3 in the status
// colours, and the colours in effect afterwards are the normal ones unless said otherwise.
TEST(HandleRunError, DecidesByCodeAndPlace) {
  using P = ErrorPlace;
  using O = ErrorOutcome;
  struct Case {
    int code;
    ErrorPlace place;
    std::optional<ErrorOutcome> outcome;
    std::optional<Target> jump;
    std::string message;  // at row 21, column 3; empty: the footer stays as it was
    int beeps;
    int keys;            // keys the handler waits for
    std::uint8_t after;  // colours in effect afterwards
    std::string exit;    // exit message of an end
  };
  // clang-format off
  const Case cases[] = {
      // Anything in the manual command, silently back to the start screen.
      {53, P::ManualCommand, {}, Target::StartScreen, "", 0, 0, kNormal, ""},
      {27, P::ManualCommand, {}, Target::StartScreen, "", 0, 0, kNormal, ""},
      // Arithmetic: the step is skipped.
      {11, P::Other, O::Continue, {}, "", 0, 0, kNormal, ""},
      {5, P::TablePrinting, O::Continue, {}, "", 0, 0, kNormal, ""},
      {11, P::ResultPrintout, O::Continue, {}, "", 0, 0, kNormal, ""},
      // The printer in the result printout: message, key, printout abandoned.
      {27, P::ResultPrintout, O::Abandon, {}, kPaper, 1, 1, kNormal, ""},
      {57, P::ResultPrintout, O::Abandon, {}, kDevice, 1, 1, kNormal, ""},
      {24, P::ResultPrintout, {}, Target::StartScreen, kTimeout, 1, 1, kNormal, ""},
      // The table run: a time-out abandons it; its page end is passed over.
      {24, P::TablePrinting, O::Abandon, {}, kTimeout, 1, 1, kNormal, ""},
      {24, P::TablePageEnd, O::Continue, {}, kTimeout, 1, 1, kNormal, ""},
      {27, P::TablePageEnd, O::Continue, {}, kPaper, 1, 1, kNormal, ""},
      {57, P::TablePageEnd, O::Continue, {}, kDevice, 1, 1, kNormal, ""},
      {75, P::TablePageEnd, O::Continue, {}, "", 1, 0, kNormal, ""},
      // Disk problems: message, key, retry -- also at the page end.
      {71, P::Other, O::Retry, {}, " Laufwerk nicht bereit !  " + Blanks(49), 1, 1, kNormal, ""},
      {72, P::Other, O::Retry, {}, " Diskettenfehler !        " + Blanks(49), 1, 1, kNormal, ""},
      {70, P::Other, O::Retry, {}, " Diskette ist schreibgeschützt" + Blanks(46), 1, 1, kNormal, ""},
      {61, P::Other, O::Retry, {}, " Diskette bzw. Festplatte voll" + Blanks(46), 1, 1, kNormal, ""},
      {71, P::TablePageEnd, O::Retry, {}, " Laufwerk nicht bereit !  " + Blanks(49), 1, 1, kNormal, ""},
      // Damaged files end the program after the key.
      {62, P::Other, {}, Target::End, "Die Dateien sind nicht in Ordnung" + Blanks(45), 1, 1, kNormal,
       "Die Dateien sind nicht in Ordnung"},
      // Printer messages elsewhere, then the end with the error number (written at the cursor,
      // at the start of the row below the message).
      {57, P::Other, {}, Target::End, kDevice, 1, 1, kNormal, "FEHLER NR 57 in 3 "},
      {24, P::Other, {}, Target::End, kTimeout, 1, 1, kNormal, "FEHLER NR 24 in 3 "},
      // Anything else ends the program at once.
      {6, P::Other, {}, Target::End, "FEHLER NR 6 in 3 ", 1, 0, kNormal, "FEHLER NR 6 in 3 "},
      {75, P::TablePrinting, {}, Target::End, "FEHLER NR 75 in 3 ", 1, 0, kNormal, "FEHLER NR 75 in 3 "},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "code " << c.code << " place " << static_cast<int>(c.place));
    Fixture f;
    for (int i = 0; i < c.keys; ++i) f.dev.press(Key::Char('x'));
    f.dev.press(Key::Char('!'));  // left over: the handler waits no more than it should
    const Result r = Handle(f, c.code, c.place);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.jump, c.jump);
    EXPECT_EQ(f.dev.beeps, c.beeps);
    EXPECT_EQ(f.dev.keys.size(), 1u);
    EXPECT_EQ(f.con.attribute(), c.after);
    EXPECT_EQ(Utf8FromCp437(f.dev.exitMessage), c.exit);
    EXPECT_EQ(f.ui.exitStatus, c.jump == Target::End ? 1 : 0);
    if (c.message.empty()) {
      EXPECT_EQ(f.text(21, 1, 80), Blanks(80));
      EXPECT_EQ(f.con.attrAt(21, 3), kNormal);
    } else {
      const int len = static_cast<int>(Cp437(c.message).size());
      EXPECT_EQ(f.text(21, 3, len), c.message);
      for (int col = 3; col < 3 + len; ++col) EXPECT_EQ(f.con.attrAt(21, col), kStatus) << col;
      EXPECT_EQ(f.con.attrAt(21, 2), kNormal);
    }
    if (c.beeps > 0 && !c.jump) { EXPECT_TRUE(f.con.cursorVisible()); }
    // The message ends its line: the key is waited for at the start of row 22.
    if (c.keys > 0) {
      ASSERT_FALSE(f.dev.shots.empty());
      EXPECT_EQ(f.dev.shots[0].cursor, (CursorState{22, 1, true}));
    }
  }
}

// A device error outside the printouts shows its message, waits, and then ends with the error
// number where the cursor stands, in the status colours.
TEST(HandleRunError, ErrorNumberFollowsTheMessageAtTheCursor) {
  Fixture f;
  f.dev.press(Key::Char('x'));
  const Result r = Handle(f, errc::DeviceError, ErrorPlace::Other, 7);
  EXPECT_EQ(r.jump, Target::End);
  EXPECT_EQ(f.text(21, 3, 77), kDevice);
  EXPECT_EQ(f.text(21, 80, 1), " ");
  EXPECT_EQ(f.text(22, 1, 18), "FEHLER NR 57 in 7 ");
  EXPECT_EQ(f.con.attrAt(22, 1), kStatus);
  EXPECT_EQ(f.con.attrAt(22, 18), kStatus);
  EXPECT_EQ(f.con.attrAt(22, 19), kNormal);
}

TEST(HandleRunError, MissingFilesClearTheScreenAndEnd) {
  Fixture f;
  f.dev.press(Key::Char('x'));
  const Result r = Handle(f, errc::FileNotFound, ErrorPlace::Other);
  EXPECT_EQ(r.jump, Target::End);
  EXPECT_EQ(f.dev.beeps, 1);
  EXPECT_EQ(f.dev.keys.size(), 1u);  // no key wait
  EXPECT_EQ(f.text(10, 10, 19), "Es fehlen Dateien !");
  EXPECT_EQ(f.text(10, 1, 9), Blanks(9));
  EXPECT_EQ(f.text(21, 1, 80), Blanks(80));
  EXPECT_EQ(f.con.attrAt(10, 10), AttributeOf(7, 0));
  EXPECT_EQ(f.con.attrAt(1, 1), AttributeOf(7, 0));
  EXPECT_EQ(f.dev.exitMessage, "Es fehlen Dateien !");
  EXPECT_EQ(f.ui.exitStatus, 1);
}

// Out of paper or a device error in a table print run: the message and a key, then the
// Abbruch/Weiter prompt until A or W.
TEST(HandleRunError, TablePrinterPromptAbandonsOrRetries) {
  struct Case {
    int code;
    std::string keys;  // after the key that closes the message
    ErrorOutcome outcome;
    std::string footer;
    bool cursorVisible;
  };
  // clang-format off
  const Case cases[] = {
      {errc::OutOfPaper, "A", ErrorOutcome::Abandon, AbortContinueLine(), true},
      {errc::OutOfPaper, "a", ErrorOutcome::Abandon, AbortContinueLine(), true},
      {errc::OutOfPaper, "xq\rW", ErrorOutcome::Retry, StopLine(), false},
      {errc::DeviceError, "w", ErrorOutcome::Retry, StopLine(), false},
      {errc::DeviceError, "\x1b" "a", ErrorOutcome::Abandon, AbortContinueLine(), true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Fixture f;
    f.dev.press(Key::Char('A'));  // closes the message only
    f.dev.type(c.keys);
    const Result r = Handle(f, c.code, ErrorPlace::TablePrinting);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_TRUE(f.dev.keys.empty());
    EXPECT_EQ(f.dev.beeps, 1);
    EXPECT_EQ(f.text(21, 3, 76), c.footer);
    for (int col = 3; col <= 78; ++col) EXPECT_EQ(f.con.attrAt(21, col), kStatus) << col;
    EXPECT_EQ(f.text(21, 79, 1), " ");  // the message's last blank stays
    EXPECT_EQ(f.con.attribute(), kNormal);
    EXPECT_EQ(f.con.cursorVisible(), c.cursorVisible);
    if (c.cursorVisible) {
      EXPECT_EQ(f.con.row(), 21);
      EXPECT_EQ(f.con.col(), 78);
    }
  }
}

// Before the prompt is answered, the key is waited for with the cursor at row 21, column 78.
TEST(HandleRunError, PromptWaitsWithTheCursorAtColumn78) {
  Fixture f;
  f.dev.press(Key::Char(' ')).press(Key::Char('x'));
  EXPECT_THROW(Handle(f, errc::OutOfPaper, ErrorPlace::TablePrinting), ScriptExhausted);
  EXPECT_EQ(f.dev.shownCursor.row, 21);
  EXPECT_EQ(f.dev.shownCursor.col, 78);
  EXPECT_TRUE(f.dev.shownCursor.visible);
}

// Retrying under Guarded: the message comes again after each key until the step succeeds.
TEST(Guarded, RetriesUntilTheStepSucceeds) {
  Fixture f;
  f.dev.press(Key::Char(' ')).press(Key::Char(' '));
  int calls = 0;
  const StepResult r = Guarded(f.ui, ErrorPlace::Other, step::SaveMasterData, [&] {
    if (++calls < 3) throw RunError(errc::WriteProtected);
  });
  EXPECT_EQ(r, StepResult::Done);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(f.dev.beeps, 2);
  EXPECT_TRUE(f.dev.keys.empty());

  EXPECT_EQ(Guarded(f.ui, ErrorPlace::Other, step::Calculation, [] { throw RunError(errc::DivisionByZero); }),
            StepResult::Skipped);
}

}  // namespace
}  // namespace zebri
