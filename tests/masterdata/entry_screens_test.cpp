// Master data entry typed key by key: the three screens and the save question as drawn, where
// Up and the prompt keys lead, the printer and monitor check, and what reaches Stamm.dat.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "masterdata_screens/entry_screens.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "support/temp_dir.h"
#include "ui/headless_device.h"

namespace zebri {
namespace {

constexpr std::uint8_t kNormal = AttributeOf(15, 1);
constexpr std::uint8_t kTitle = AttributeOf(14, 1);
constexpr std::uint8_t kStatus = AttributeOf(10, 1);

// The sample master data on the colour scheme, in a fresh directory.
struct Entry {
  Entry() {
    dir.write("Stamm.dat", testing::kExampleStammDat);
    LoadMasterData(master);
    ui.colours = kColourScheme;
    con.setColours(ui.colours.normal);
  }
  ~Entry() { InjectFileFault(FileOp::Write, 0, 0); }

  // Runs until the script is used up (nullopt) or the entry returns or jumps.
  std::optional<Target> run() {
    try {
      return MasterDataEntry(ui, master);
    } catch (const Jump& j) { return j.target; } catch (const ScriptExhausted&) {
      return std::nullopt;
    }
  }

  Entry& enter(int times = 1) {
    for (int i = 0; i < times; ++i) dev.enter();
    return *this;
  }
  Entry& type(const std::string& utf8) {
    dev.type(Cp437(utf8));
    return *this;
  }
  Entry& press(std::uint8_t scanCode) {
    dev.press(scanCode);
    return *this;
  }
  // Every field of a screen left untouched, then "w" at its prompt.
  Entry& toScreenB() { return enter(10).type("w"); }
  Entry& toScreenC() { return toScreenB().enter(5).type("w"); }
  Entry& toPromptC() { return toScreenC().enter(2); }
  Entry& toSaveQuestion() { return toPromptC().type("w"); }

  std::string text(int row, int col, int len) const { return Utf8FromCp437(con.textAt(row, col, len)); }
  bool saveBoxShown() const { return text(14, 22, 33) == "║     Stammdaten speichern ?    ║"; }

  // Where the script ran out: the field waiting for a key, a prompt, or the save question.
  std::string where() const {
    const int r = con.row(), c = con.col();
    if (r == 21 && c == 70) return saveBoxShown() ? "save" : "prompt";
    return std::to_string(r) + "," + std::to_string(c);
  }

  testing::TempDir dir;
  HeadlessDevice dev;
  Console con{dev};
  Ui ui{con};
  MasterData master;
};

// A text in its colours, laid over the cleared frame interior.
struct Shown {
  int row;
  int col;
  std::string utf8;
  std::uint8_t attr;
};

// The colours of a cell as a letter: n normal, t title, s status, ? any other.
char ColourLetter(std::uint8_t attr) {
  return attr == kNormal ? 'n' : attr == kTitle ? 't' : attr == kStatus ? 's' : '?';
}

// Compares the frame interior (rows 2, 3, 5-19 and 21, columns 2-79) with the texts laid over
// blanks in the normal colours; later texts cover earlier ones.
void ExpectInterior(const Console& con, const std::vector<Shown>& texts) {
  std::array<std::string, 26> chars;
  std::array<std::string, 26> colours;
  for (int r = 1; r <= 25; ++r) {
    chars[r] = std::string(81, ' ');
    colours[r] = std::string(81, 'n');
  }
  for (const Shown& t : texts) {
    const std::string s = Cp437(t.utf8);
    chars[t.row].replace(t.col, s.size(), s);
    colours[t.row].replace(t.col, s.size(), s.size(), ColourLetter(t.attr));
  }
  for (int r : {2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21}) {
    EXPECT_EQ(Utf8FromCp437(con.textAt(r, 2, 78)), Utf8FromCp437(chars[r].substr(2, 78))) << "row " << r;
    std::string shown;
    for (int c = 2; c <= 79; ++c) shown += ColourLetter(con.attrAt(r, c));
    EXPECT_EQ(shown, colours[r].substr(2, 78)) << "colours of row " << r;
  }
}

const Shown kTitleText{2, 22, "S T A M M D A T E N E R F A S S U N G", kTitle};
const Shown kEscFooter{21, 3, " ESC  ==>  Hauptmenü" + std::string(57, ' '), kStatus};
const Shown kContinueFooter{21, 2,
                            std::string(17, ' ') + "<w> = weiter" + std::string(7, ' ') + "oder" +
                                std::string(6, ' ') + "<k> = Korrektur" + std::string(16, ' '),
                            kStatus};

const std::vector<Shown> kScreenA = {
    kTitleText,
    {6, 32, "A) Krankenkassen", kNormal},
    {9, 19, "Nr.            Bezeichnung       Prozentsatz", kNormal},
    {10, 19, "--------------------------------------------", kNormal},
    {11, 19, "< 1>           <AOK      >          < 13.40>", kNormal},
    {12, 19, "< 2>           <BEK      >          < 12.00>", kNormal},
    {13, 19, "< 3>           <DAK      >          < 13.10>", kNormal},
    {14, 19, "< 4>           <TK       >          < 12.20>", kNormal},
    {15, 19, "< 5>           <IKK      >          < 12.60>", kNormal},
    kEscFooter,
};

const std::vector<Shown> kScreenB = {
    kTitleText,
    {6, 10, "B) Kirchensteuer", kNormal},
    {8, 13, "Kirchensteuersatz in % der Lohnsteuer       <  9.00>", kNormal},
    {9, 13, "Pauschal-Kirchensteuersatz (Direktvers.)    <  7.00>", kNormal},
    {12, 10, "C) Arbeitskammer", kNormal},
    {14, 13, "Prozentsatz vom Bruttolohn                  <  0.15>", kNormal},
    {15, 13, "ab wieviel DM vom Bruttolohn             <     0.00>", kNormal},
    {16, 13, "bis wieviel DM höchstens                 <    30.00>", kNormal},
    kEscFooter,
};

const std::vector<Shown> kScreenC = {
    kTitleText,
    {6, 10, "D) Druckeranwahl", kNormal},
    {8, 13, "1 = EPSON-Drucker", kNormal},
    {9, 13, "2 = IBM-Drucker", kNormal},
    {10, 13, "3 = HP-Laserjet", kNormal},
    {10, 43, " < 1>", kNormal},
    {14, 10, "E) Monitorwahl", kNormal},
    {16, 13, "1 = Schwarz/Weiß-Monitor", kNormal},
    {17, 13, "2 = Farb-Monitor", kNormal},
    {17, 43, " < 2>", kNormal},
    kEscFooter,
};

std::vector<Shown> SaveQuestionOverC() {
  std::vector<Shown> s = kScreenC;
  s.push_back(kContinueFooter);
  for (int row = 13; row <= 18; ++row) s.push_back({row, 21, std::string(35, ' '), kNormal});
  const char* box[] = {"╓───────────────────────────────╖", "║     Stammdaten speichern ?    ║",
                       "╟───────────────────────────────╢", "║       j(a)  oder  n(ein)      ║",
                       "╙───────────────────────────────╜"};
  for (int i = 0; i < 5; ++i) s.push_back({13 + i, 22, box[i], kStatus});
  return s;
}

TEST(MasterDataEntry, ScreensAsDrawn) {
  struct Case {
    const char* name;
    void (*keys)(Entry&);
    std::vector<Shown> shown;
    std::string where;  // the field waiting first, or the save question
    int beeps;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"A", [](Entry&) {}, kScreenA, "11,35", 0},
      {"B", [](Entry& e) { e.toScreenB(); }, kScreenB, "8,58", 0},
      {"C", [](Entry& e) { e.toScreenC(); }, kScreenC, "10,45", 0},
      {"save question", [](Entry& e) { e.toSaveQuestion(); }, SaveQuestionOverC(), "save", 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Entry e;
    c.keys(e);
    EXPECT_EQ(e.run(), std::nullopt);
    ExpectInterior(e.con, c.shown);
    EXPECT_EQ(e.where(), c.where);
    EXPECT_TRUE(e.con.cursorVisible());
    EXPECT_EQ(e.dev.beeps, c.beeps);
  }
}

// The angle brackets of every field frame exactly its cells.
TEST(MasterDataEntry, BracketsFrameTheFields) {
  struct Field {
    char screen;
    int row, col, width;
  };
  // clang-format off
  const std::vector<Field> fields = {
      {'A', 11, 35, 9}, {'A', 11, 56, 6}, {'A', 15, 35, 9}, {'A', 15, 56, 6}, {'B', 8, 58, 6},
      {'B', 9, 58, 6},  {'B', 14, 58, 6}, {'B', 15, 55, 9}, {'B', 16, 55, 9}, {'C', 10, 45, 2},
      {'C', 17, 45, 2},
  };
  // clang-format on
  for (const Field& f : fields) {
    SCOPED_TRACE(::testing::Message() << f.screen << " row " << f.row << " col " << f.col);
    Entry e;
    if (f.screen == 'B') e.toScreenB();
    if (f.screen == 'C') e.toScreenC();
    e.run();
    EXPECT_EQ(e.con.charAt(f.row, f.col - 1), '<');
    EXPECT_EQ(e.con.charAt(f.row, f.col + f.width), '>');
  }
}

// Up from a field: the previous field, the same first field on A, or the previous screen drawn
// afresh at its first field.
TEST(MasterDataEntry, UpTargets) {
  struct Case {
    const char* name;
    void (*keys)(Entry&);
    std::string where;
    int row, col;  // a text that must be shown there
    const char* shown;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"fund 1 name stays", [](Entry& e) { e.press(scan::Up); }, "11,35", 6, 32, "A) Krankenkassen"},
      {"fund 1 rate to its name", [](Entry& e) { e.enter().press(scan::Up); }, "11,35", 11, 35, "AOK"},
      {"church tax rate to screen A", [](Entry& e) { e.toScreenB().press(scan::Up); }, "11,35", 6, 32,
       "A) Krankenkassen"},
      {"changed church tax rate to screen A",
       [](Entry& e) { e.toScreenB().type("8").press(scan::Left).press(scan::Up); }, "11,35", 6, 32,
       "A) Krankenkassen"},
      {"levy threshold unchanged to the levy rate",
       [](Entry& e) { e.toScreenB().enter(3).press(scan::Up); }, "14,58", 15, 55, "     0.00"},
      {"levy threshold changed to the levy rate",
       [](Entry& e) {
         e.toScreenB().enter(3).type("250").press(scan::Left).press(scan::Left).press(scan::Left).press(scan::Up);
       },
       "14,58", 15, 55, "   250.00"},
      {"printer to screen B", [](Entry& e) { e.toScreenC().press(scan::Up); }, "8,58", 6, 10,
       "B) Kirchensteuer"},
      {"changed printer to screen B",
       [](Entry& e) { e.toScreenC().type("2").press(scan::Left).press(scan::Up); }, "8,58", 6, 10,
       "B) Kirchensteuer"},
      {"monitor to the printer", [](Entry& e) { e.toScreenC().enter().press(scan::Up); }, "10,45", 17, 43,
       " < 2>"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Entry e;
    c.keys(e);
    EXPECT_EQ(e.run(), std::nullopt);
    EXPECT_EQ(e.where(), c.where);
    EXPECT_EQ(e.text(c.row, c.col, static_cast<int>(Cp437(c.shown).size())), c.shown);
    EXPECT_EQ(e.text(21, 3, 20), " ESC  ==>  Hauptmenü");
  }
}

TEST(MasterDataEntry, ChangedValueLeftWithUpIsStored) {
  Entry e;
  e.toScreenB().type("8").press(scan::Left).press(scan::Up);
  e.run();
  EXPECT_EQ(e.master.churchTaxRate, 8);
  e.dev.keys.clear();
  e.toScreenB();
  e.run();
  EXPECT_EQ(e.text(8, 58, 6), "  8.00");
}

// The previous screen is drawn afresh: nothing of the screen left stays behind.
TEST(MasterDataEntry, BackToAPreviousScreenClearsIt) {
  Entry e;
  e.toScreenC().press(scan::Up);
  e.run();
  EXPECT_EQ(e.text(17, 13, 16), std::string(16, ' '));
  EXPECT_EQ(e.text(10, 43, 5), std::string(5, ' '));
}

TEST(MasterDataEntry, PromptKeys) {
  struct Case {
    const char* name;
    void (*toPrompt)(Entry&);
    const char* keys;       // typed as they stand
    std::uint8_t scanCode;  // pressed after them when not 0
    std::string where;
  };
  auto promptA = [](Entry& e) { e.enter(10); };
  auto promptB = [](Entry& e) { e.toScreenB().enter(5); };
  auto promptC = [](Entry& e) { e.toPromptC(); };
  // clang-format off
  const std::vector<Case> cases = {
      {"A w", promptA, "w", 0, "8,58"},
      {"A W", promptA, "W", 0, "8,58"},
      {"A Enter", promptA, "\r", 0, "8,58"},
      {"A Down", promptA, "", scan::Down, "8,58"},
      {"A P", promptA, "P", 0, "8,58"},
      {"A k", promptA, "k", 0, "11,35"},
      {"A K", promptA, "K", 0, "11,35"},
      {"A Up", promptA, "", scan::Up, "11,35"},
      {"A H", promptA, "H", 0, "11,35"},
      {"A others, Esc included", promptA, "xph\x1bjn ", scan::Left, "prompt"},
      {"B w", promptB, "w", 0, "10,45"},
      {"B Enter", promptB, "\r", 0, "10,45"},
      {"B k", promptB, "k", 0, "8,58"},
      {"B Up", promptB, "", scan::Up, "8,58"},
      {"C w", promptC, "w", 0, "save"},
      {"C W", promptC, "W", 0, "save"},
      {"C Enter, P, Esc, Down", promptC, "\rP\x1b", scan::Down, "prompt"},
      {"C k", promptC, "k", 0, "10,45"},
      {"C H", promptC, "H", 0, "10,45"},
      {"C Up", promptC, "", scan::Up, "10,45"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Entry e;
    c.toPrompt(e);
    e.dev.type(c.keys);
    if (c.scanCode) e.dev.press(c.scanCode);
    EXPECT_EQ(e.run(), std::nullopt);
    EXPECT_EQ(e.where(), c.where);
    EXPECT_EQ(e.dev.beeps, c.where == "save" ? 1 : 0);
  }
}

// The correction key of A draws the table again from the values in memory; that of C draws
// nothing: the footer still offers weiter/Korrektur while the printer field is edited.
TEST(MasterDataEntry, CorrectionKeys) {
  Entry a;
  a.enter().type("9.5\r").enter(8).type("k");
  a.run();
  EXPECT_EQ(a.text(11, 56, 6), "  9.50");
  EXPECT_EQ(a.master.funds[0].rate, 9.5);
  EXPECT_EQ(a.text(21, 3, 20), " ESC  ==>  Hauptmenü");

  Entry c;
  c.toPromptC().type("k");
  c.run();
  EXPECT_EQ(c.where(), "10,45");
  EXPECT_EQ(c.con.textAt(21, 2, 77), c.ui.footers.footerContinueCorrect);
}

TEST(MasterDataEntry, FundNames) {
  // Name 1 typed with a blank; Tab wipes name 2 without placing anything, and Enter then
  // reports it untouched, so the stored name stays; name 3 is emptied with Del.
  Entry e;
  e.type("A B\r").enter().type("\t\r").enter().press(scan::Del).press(scan::Del).press(scan::Del).enter();
  EXPECT_EQ(e.run(), std::nullopt);
  EXPECT_EQ(e.master.funds[0].name,
            "A\xFF"
            "B");
  EXPECT_EQ(e.con.textAt(11, 35, 9),
            "A\xFF"
            "B      ");
  EXPECT_EQ(e.master.funds[1].name, "BEK");
  EXPECT_EQ(e.text(12, 35, 9), std::string(9, ' '));
  EXPECT_EQ(e.master.funds[2].name, "");
  EXPECT_EQ(e.where(), "13,56");
}

// A value in memory keeps all its digits while the screen shows it in its mask.
TEST(MasterDataEntry, StoredValuesAndTheirMasks) {
  struct Case {
    std::string keys;  // typed from the first field of A
    double MasterData::*value;
    int fund;  // when value is null
    double stored;
    int row, col;
    std::string shown;
  };
  const std::string toB = std::string(10, '\r') + "w";
  // clang-format off
  const std::vector<Case> cases = {
      {"\r13.255\r", nullptr, 0, 13.255, 11, 56, " 13.26"},
      {"\r-1,5\r", nullptr, 0, -1.5, 11, 56, " -1.50"},
      {toB + "\r\r\r12345.678\r", &MasterData::chamberLevyMinGross, -1, 12345.678, 15, 55, " 12345.68"},
      {toB + "\r\r\r\r-9999\r", &MasterData::chamberLevyMax, -1, -9999, 16, 55, " -9999.00"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Entry e;
    e.type(c.keys);
    e.run();
    const double v = c.value ? e.master.*c.value : e.master.funds[static_cast<std::size_t>(c.fund)].rate;
    EXPECT_EQ(v, c.stored);
    EXPECT_EQ(e.text(c.row, c.col, static_cast<int>(c.shown.size())), c.shown);
  }
}

// Printer 1-3 and monitor 1-2 only: anything else beeps, blanks the field and edits it again,
// stored until it is replaced.
TEST(MasterDataEntry, PrinterAndMonitorCheck) {
  struct Case {
    const char* keys;  // on the printer field
    double printer, monitor;
    int beeps;
    std::string where;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"4\r", 4, 2, 1, "10,45"},    {"0\r", 0, 2, 1, "10,45"},        {"9\r", 9, 2, 1, "10,45"},
      {"-\r", 0, 2, 1, "10,45"}, {"3\r", 3, 2, 0, "17,45"},       {"4\r2\r", 2, 2, 1, "17,45"},
      {"4\r\r", 4, 2, 2, "10,45"},  {"1\r3\r", 1, 3, 1, "17,45"},     {"1\r3\r1\r", 1, 1, 1, "prompt"},
      {"\r\r", 1, 2, 0, "prompt"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Entry e;
    e.toScreenC().type(c.keys);
    EXPECT_EQ(e.run(), std::nullopt);
    EXPECT_EQ(e.master.printerType, c.printer);
    EXPECT_EQ(e.master.monitorType, c.monitor);
    EXPECT_EQ(e.dev.beeps, c.beeps);
    EXPECT_EQ(e.where(), c.where);
    if (c.where == "10,45") { EXPECT_EQ(e.text(10, 45, 2), "  "); }
    if (c.where == "17,45") { EXPECT_EQ(e.text(10, 45, 2), " " + std::to_string(int(c.printer))); }
  }
}

TEST(MasterDataEntry, EscAfterARefusedPrinterKeepsIt) {
  Entry e;
  e.toScreenC().type("4\r\x1b");
  EXPECT_EQ(e.run(), Target::StartScreen);
  EXPECT_EQ(e.master.printerType, 4);
  EXPECT_EQ(e.dir.read("Stamm.dat"), testing::kExampleStammDat);
}

// A file value out of range is checked when the field is left untouched.
TEST(MasterDataEntry, PrinterValueFromTheFileIsChecked) {
  Entry e;
  e.master.printerType = 7;
  e.toScreenC().enter();
  e.run();
  EXPECT_EQ(e.dev.beeps, 1);
  EXPECT_EQ(e.text(10, 45, 2), "  ");
  EXPECT_EQ(e.where(), "10,45");
}

TEST(MasterDataEntry, AnswerNKeepsTheFileButNotMemory) {
  Entry e;
  e.toScreenC().enter().type("1\rwxn");
  EXPECT_EQ(e.run(), Target::StartScreenRedraw);
  EXPECT_EQ(e.dir.read("Stamm.dat"), testing::kExampleStammDat);
  EXPECT_EQ(e.master.monitorType, 1);
}

TEST(MasterDataEntry, AnswerJWritesTheFile) {
  Entry e;
  e.type("\r13.255\rA B\r").enter(7).type("w").enter(4).type("80\rw3\r1\rwJ");
  EXPECT_EQ(e.run(), Target::StartScreenRedraw);
  EXPECT_EQ(e.dir.read("Stamm.dat"),
            "\"AOK\",13.255,\"A\xFF"
            "B\",12,\"DAK\",13.1,\"TK\",12.2,\"IKK\",12.6\r\n"
            "9,7,.15,0,80,3,1\r\n");
  EXPECT_TRUE(e.dev.keys.empty());
}

TEST(MasterDataEntry, WriteProtectedSaveRepeatsItsMessage) {
  Entry e;
  InjectFileFault(FileOp::Write, EROFS, 3);
  e.toSaveQuestion().type("j").type("abc");  // one key after each message
  EXPECT_EQ(e.run(), Target::StartScreenRedraw);
  EXPECT_EQ(e.dev.beeps, 4);  // the question and three messages
  EXPECT_TRUE(e.dev.keys.empty());
  EXPECT_EQ(e.con.textAt(21, 3, 76), Cp437(" Diskette ist schreibgeschützt") + std::string(46, ' '));
  EXPECT_EQ(e.dir.read("Stamm.dat"), FormatMasterData(e.master));
  EXPECT_EQ(e.dir.names(), std::set<std::string>{"Stamm.dat"});
}

}  // namespace
}  // namespace zebri
