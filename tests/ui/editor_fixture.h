// A field on the headless console for the editor tests: draw the shown text, run an editor on a
// script of keys, read back the cells, the cursor and the beeps.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/key.h"
#include "ui/headless_device.h"
#include "ui/input_field.h"
#include "ui/navigation.h"
#include "ui/text_editor.h"
#include "ui/ui.h"

namespace zebri::testing {

// CP437 of UTF-8 text, with ¤ standing for the code 255 of a typed blank.
inline std::string Shown(std::string_view utf8) {
  std::string s(utf8);
  for (std::size_t at; (at = s.find("¤")) != std::string::npos;) s.replace(at, 2, "\u00A0");
  return Cp437(s);
}

// Typed text (UTF-8, turned into CP437 keys) or one key.
struct Stroke {
  Stroke(const char* utf8) {
    for (char c : Shown(utf8)) keys.push_back(Key::Char(static_cast<std::uint8_t>(c)));
  }
  Stroke(Key k) : keys{k} {}
  std::vector<Key> keys;
};

inline constexpr Key kEnter = Key::Char(keych::Enter), kEsc = Key::Char(keych::Esc),
                     kBs = Key::Char(keych::Backspace), kCtrlG = Key::Char(keych::CtrlG),
                     kTab = Key::Char(keych::Tab), kUp = Key::Special(scan::Up),
                     kDown = Key::Special(scan::Down), kLeft = Key::Special(scan::Left),
                     kRight = Key::Special(scan::Right), kDel = Key::Special(scan::Del),
                     kIns = Key::Special(scan::Ins), kF1 = Key::Special(scan::F1),
                     kHome = Key::Special(scan::Home);

// Keeps a copy of the screen at every key wait, to look at what a prompt showed.
struct RecordingDevice : HeadlessDevice {
  struct Shot {
    ScreenCells cells;
    CursorState cursor;
  };
  Key waitKey() override {
    if (shown) shots.push_back({*shown, shownCursor});
    return HeadlessDevice::waitKey();
  }
  std::vector<Shot> shots;
};

inline constexpr int kFieldRow = 10, kFieldCol = 20;
inline constexpr ColourPair kFieldColours{0, 7};  // the caller's colours, none of the scheme's
inline constexpr double kUnset = -999;

struct EditorFixture {
  // How the editor ended.
  enum class End { Returned, StartScreen, OtherJump, ScriptRanOut };

  EditorFixture() { ui.colours = kColourScheme; }

  // Draws the field's content at row 10, column 20 in the caller's colours and describes the
  // field the way the screens do.
  void show(std::string_view utf8, int width, int maxIntegerPlaces = 0) {
    con.setColours(kFieldColours);
    con.locate(kFieldRow, kFieldCol);
    con.write(Shown(utf8));
    field = FieldSpec{.row = kFieldRow,
                      .inputColumn = kFieldCol,
                      .width = width,
                      .maxIntegerPlaces = maxIntegerPlaces,
                      .displayColumn = kFieldCol};
  }

  End run(FieldResult (*editor)(Ui&, const FieldSpec&), const std::vector<Stroke>& script) {
    for (const Stroke& s : script) dev.keys.insert(dev.keys.end(), s.keys.begin(), s.keys.end());
    field.beepOnly = beepOnly;
    numberField = editor != EditTextField;
    try {
      result = editor(ui, field);
      return End::Returned;
    } catch (const Jump& j) {
      return j.target == Target::StartScreen ? End::StartScreen : End::OtherJump;
    } catch (const ScriptExhausted&) { return End::ScriptRanOut; }
  }

  // What the editor returned; kUnset, "<unset>" and false where it gave no value.
  FieldExit exit() const { return result ? result->exit : FieldExit::Accepted; }
  bool leftWithValue() const {
    return result && (result->exit == FieldExit::Accepted || result->exit == FieldExit::AcceptedAndBack);
  }
  double numberValue() const { return numberField && leftWithValue() ? result->number : kUnset; }
  std::string textValue() const { return leftWithValue() ? result->text : "<unset>"; }
  bool enterOnUntouched() const { return result && result->enterOnUntouched; }

  std::string cells() const { return con.textAt(kFieldRow, kFieldCol, field.width); }
  // The cursor's place in the field, from 1.
  int position() const { return con.col() - kFieldCol + 1; }

  RecordingDevice dev;
  Console con{dev};
  Ui ui{con};
  bool beepOnly = true;  // the wage case form's fields
  FieldSpec field;
  bool numberField = true;
  std::optional<FieldResult> result;
};

}  // namespace zebri::testing
