// Whole screens of the calculator against frozen files: every screen and message as the user
// sees it at a key wait, its 80 x 25 characters, its colours and the cursor. A mismatch prints
// the frozen and the drawn screen side by side. ZEBRI_WRITE_SCREENS=1 writes the files anew.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>

#include "flow_fixture.h"
#include "platform/files.h"
#include "platform/run_error.h"

namespace zebri {
namespace {

using testing::Flow;
using testing::MonthClassOne;
using testing::NetMonthClassOne;
using testing::operator+;
using testing::Steps;
using testing::UpToTaxClass;

// The text plane (code 0 shown as ␀, so that it differs from a blank), the colour plane (one
// letter per attribute, named in the legend) and the cursor.
std::string ScreenText(const ScreenCells& cells, const CursorState& cursor) {
  std::string text = "text\n";
  std::string colours = "colours\n";
  // Letters are given out in the order the attributes first appear, row by row from the top left
  // cell, so the colour of that cell is "a" on any screen. Two screens can therefore have equal
  // colour planes and differ only in the legend, which is why the legend belongs to the compared
  // text.
  std::map<std::uint8_t, char> letters;
  std::string legend;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      const Cell& c = cells[CellIndex(row, col)];
      if (c.ch == 0) text += "\u2400";
      else text += Utf8FromCp437(std::string(1, static_cast<char>(c.ch)));
      // The size is read before the insertion: the first new attribute gets 'a', the second 'b'.
      // For an attribute already in the map emplace changes nothing and returns the letter it has.
      auto [it, added] = letters.emplace(c.attr, static_cast<char>('a' + letters.size()));
      if (added) {
        char entry[8];
        std::snprintf(entry, sizeof entry, "%c=%02X ", it->second, c.attr);
        legend += entry;
      }
      colours += it->second;
    }
    text += '\n';
    colours += '\n';
  }
  // Drops the blank after the last legend entry. The guard is needed because pop_back on an empty
  // string is undefined.
  if (!legend.empty()) legend.pop_back();
  return text + colours + "legend " + legend + "\ncursor " + std::to_string(cursor.row) + " " +
         std::to_string(cursor.col) + (cursor.visible ? " shown" : " hidden") + "\n";
}

std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> lines;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Screen characters of a UTF-8 line, for the side-by-side columns.
std::size_t Width(const std::string& utf8) {
  std::size_t n = 0;
  // Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx): "ü" is C3 BC and
  // counts 1, the three bytes of ␀ also count 1. Counting plain bytes would shift the right column
  // on rows with umlauts or frame characters.
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

std::string SideBySide(const std::string& expected, const std::string& actual) {
  const std::vector<std::string> e = Lines(expected), a = Lines(actual);
  std::string out = "frozen" + std::string(76, ' ') + "drawn\n";
  // Runs to the end of the longer text, so that lines only one side has are still shown, marked
  // with "!" against an empty line.
  for (std::size_t i = 0; i < std::max(e.size(), a.size()); ++i) {
    const std::string l = i < e.size() ? e[i] : "";
    const std::string r = i < a.size() ? a[i] : "";
    const std::size_t w = Width(l);
    // A line of 5 characters gets 75 blanks, a screen row of 80 gets one. A longer line, such as a
    // legend of 17 attributes (84 characters), also keeps one blank before the drawn side.
    out += (l == r ? "  " : "! ") + l + std::string(w < 80 ? 80 - w : 1, ' ') + r + "\n";
  }
  return out;
}

// The name of a shot is also its file name, so renaming a shot means renaming its file, and two
// shots with one name would share a frozen screen.
std::string FrozenPath(const std::string& name) {
  return std::string(ZEBRI_WORKFLOW_DATA) + "/screens/" + name + ".txt";
}

void ExpectScreen(const std::string& name, const ScreenCells& cells, const CursorState& cursor) {
  const std::string drawn = ScreenText(cells, cursor);
  const std::string path = FrozenPath(name);
  // Only the presence of the variable counts, so the value 0 also turns writing on. Such a run
  // returns here without comparing anything; the new files have to be looked at before they are
  // kept.
  if (std::getenv("ZEBRI_WRITE_SCREENS")) {
    std::ofstream(path, std::ios::binary) << drawn;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  // Ends only this function: the loop in ExpectShots goes on with the next shot, so one run names
  // every missing file.
  ASSERT_TRUE(in) << path << " is missing";
  const std::string frozen(std::istreambuf_iterator<char>(in), {});
  // Compared inside EXPECT_TRUE so that a failure prints the side by side view instead of gtest's
  // own dump of two long strings.
  EXPECT_TRUE(frozen == drawn) << name << "\n" << SideBySide(frozen, drawn);
}

// One screen: the program from its start with the sample master data, set up and keyed until
// the script runs out (or the program ends); the screen then standing is compared.
struct Shot {
  const char* name;
  std::function<void(Flow&)> script;
};

void ExpectShots(const std::vector<Shot>& shots) {
  for (const Shot& s : shots) {
    SCOPED_TRACE(s.name);
    // A new Flow for each shot, so that keys, printer faults and a changed Stamm.dat do not carry
    // over to the next one.
    Flow f;
    s.script(f);
    // The result is left unused because both outcomes are wanted here: most scripts stop at a key
    // wait, while a shot such as "end" finishes the program.
    f.run();
    // A file fault is not part of the Flow and would outlive it. Error 0 takes it back after every
    // shot, also after those that set none.
    InjectFileFault(FileOp::Write, 0, 0);
    ExpectScreen(s.name, f.p.con.cells(), f.p.con.cursor());
  }
}

Steps Result3000() { return MonthClassOne("3000"); }

TEST(Screens, StartAndMenu) {
  ExpectShots({
      {"start", [](Flow&) {}},
      {"menu_moved", [](Flow& f) { f.press(Key::Special(scan::Down)).press(Key::Special(scan::Down)); }},
      {"menu_wrapped", [](Flow& f) { f.press(Key::Special(scan::Up)); }},
      {"missing_files", [](Flow& f) { std::filesystem::remove(f.dir.path() / "Stamm.dat"); }},
      {"files_not_in_order", [](Flow& f) { f.dir.write("Stamm.dat", "\"AOK\",13.4\r\n"); }},
      {"end", [](Flow& f) { f.menu(7); }},
  });
}

TEST(Screens, WageForm) {
  ExpectShots({
      {"wage_form", [](Flow& f) { f.menu(1); }},
      {"wage_form_days", [](Flow& f) { f.menu(1).keys({"2"}); }},
      {"wage_form_weeks_fund",
       [](Flow& f) {
         f.menu(1).keys({"3", "2", ""});
       }},
      {"wage_form_adjustment",
       [](Flow& f) {
         // Two untouched fields follow the wage, one fewer than a whole gross-to-net case needs,
         // so the form still stands at its last field and nothing is calculated.
         f.menu(1).keys(UpToTaxClass() + Steps{"1", "0.5", "", "3000", "", ""});
       }},
      {"wage_form_refused", [](Flow& f) { f.menu(1).keys({"7"}); }},
      {"wage_form_input_error", [](Flow& f) { f.menu(1).typeOnly("a"); }},
      {"net_to_gross_form", [](Flow& f) { f.menu(5); }},
      {"net_to_gross_skipped",
       [](Flow& f) {
         // In net-to-gross mode a whole case has a single step after the wage. Leaving it out
         // keeps the form on the screen instead of starting the search.
         f.menu(5).keys(UpToTaxClass() + Steps{"1", "", "", "2000"});
       }},
  });
}

TEST(Screens, Result) {
  ExpectShots({
      {"result", [](Flow& f) { f.menu(1).keys(Result3000()); }},
      {"result_next", [](Flow& f) { f.menu(1).keys(Result3000()).keys({""}); }},
      {"result_heading", [](Flow& f) { f.menu(1).keys(Result3000()).typeOnly("dLohn Mai 93"); }},
      {"result_heading_refused", [](Flow& f) { f.menu(1).keys(Result3000()).typeOnly("d\"\"x"); }},
      {"result_heading_back", [](Flow& f) { f.menu(1).keys(Result3000()).typeOnly("dA").keys({"<up>"}); }},
      {"result_heading_up", [](Flow& f) { f.menu(1).keys(Result3000()).typeOnly("d").keys({"<up>"}); }},
      {"result_printed", [](Flow& f) { f.menu(1).keys(Result3000()).typeOnly("d").keys({"Lohn"}); }},
      {"net_to_gross_result", [](Flow& f) { f.menu(5).keys(NetMonthClassOne("2000")); }},
      {"net_to_gross_unreachable", [](Flow& f) { f.menu(5).keys(NetMonthClassOne("-100")); }},
  });
}

// The search's trials are drawn without a key wait: the first and the last trial as shown.
TEST(Screens, NetToGrossTrials) {
  Flow f;
  // Has to be set before the run, since the trials pass without a key wait and the final screen
  // shows none of them.
  f.dev.keepFrames = true;
  f.menu(5).keys(NetMonthClassOne("2000"));
  f.run();
  const std::string working = std::string(31, ' ') + "Berechnung..." + std::string(32, ' ');
  std::vector<const testing::RecordingDevice::Frame*> trials;
  // Frames and footers share their index, so the footer text picks the frames drawn during the
  // search. The pointers stay valid because nothing is drawn after the run.
  for (std::size_t i = 0; i < f.dev.frames.size(); ++i)
    if (f.dev.footers[i] == working) trials.push_back(&f.dev.frames[i]);
  // Stops the test before front() and back() are used on an empty list. The 22 trials for a net
  // wage of 2000 start at a gross wage of 3000.00 and end at 3094.95.
  ASSERT_EQ(trials.size(), 22u);
  ExpectScreen("net_to_gross_first_trial", trials.front()->cells, trials.front()->cursor);
  ExpectScreen("net_to_gross_last_trial", trials.back()->cells, trials.back()->cursor);
}

TEST(Screens, PrinterFaults) {
  auto failing = [](int code, int line) {
    // Code and line are captured by value because the script is called only after failing() has
    // returned. The line is the one that fails: with 7, six lines are printed first, with 1 none.
    return [code, line](Flow& f) {
      f.sink.failAtLine(line, code);
      f.menu(1).keys(Result3000()).typeOnly("d").keys({""});
    };
  };
  ExpectShots({
      {"printout_no_paper", failing(errc::OutOfPaper, 7)},
      {"printout_device_error", failing(errc::DeviceError, 1)},
      {"printout_timeout", failing(errc::DeviceTimeout, 9)},
      {"printout_error_number", failing(errc::DiskMediaError + 1, 3)},
  });
}

TEST(Screens, DirectInsurance) {
  auto direct = [](Steps fields, const std::string& keys = "") {
    // Both captures are copies: the default for keys is a temporary string that is gone by the
    // time ExpectShots calls the script. The fields are ended with Enter, while the keys after
    // them are sent bare, as single answers or as unfinished input.
    return
        [fields, keys](Flow& f) { f.menu(1).keys(Result3000()).typeOnly("v").keys(fields).typeOnly(keys); };
  };
  ExpectShots({
      {"direct_contribution", direct({})},
      {"direct_insurable", direct({"200"})},
      {"direct_refused", direct({"5000"})},
      {"direct_input_error", direct({}, "1a")},
      {"direct_insurable_back", direct({"200", "<up>"})},
      {"direct_comparison", direct({"200", "0"})},
      {"direct_comparison_liable", direct({"150", "1"})},
      {"direct_savings", direct({"200", "0"}, "e")},
      {"direct_saved", direct({"200", "0"}, "es")},
      {"direct_closed", direct({"200", "0"}, "ex")},
      {"direct_back", direct({"200", "0"}, "\x1b")},
      {"direct_export_fault",
       [](Flow& f) {
         // The keys are those of "direct_saved"; only the failing write makes the difference.
         InjectFileFault(FileOp::Write, ENOSPC, 1);
         f.menu(1).keys(Result3000()).typeOnly("v").keys({"200", "0"}).typeOnly("es");
       }},
  });
}

TEST(Screens, IncomeTax) {
  ExpectShots({
      {"income_tax", [](Flow& f) { f.menu(3); }},
      {"income_tax_income", [](Flow& f) { f.menu(3).keys({"1"}); }},
      {"income_tax_listed",
       [](Flow& f) {
         f.menu(3).keys({"1", "50000", "", "2", "123456.78"});
       }},
      {"income_tax_refused", [](Flow& f) { f.menu(3).keys({"3"}); }},
      {"income_tax_no_digit", [](Flow& f) { f.menu(3).typeOnly("a"); }},
      {"income_tax_two_points",
       [](Flow& f) {
         f.menu(3).keys({"1", "1.2.3"});
       }},
      {"income_tax_two_minus",
       [](Flow& f) {
         f.menu(3).keys({"1", "--5"});
       }},
      {"income_tax_too_many_places",
       [](Flow& f) {
         f.menu(3).keys({"1", "1234567890"});
       }},
      {"income_tax_table_error", [](Flow& f) { f.menu(3).typeOnly("x").keys({"3"}); }},
      {"income_tax_error_answered",
       [](Flow& f) {
         // An input error waits for a key, so the x is used up as the answer to the message and
         // does not become part of the income.
         f.menu(3).keys({"1", "1.2.3"}).typeOnly("x");
       }},
  });
}

TEST(Screens, Tables) {
  const Steps range{"1", "2950", "3010"};
  ExpectShots({
      {"tables", [](Flow& f) { f.menu(4); }},
      {"tables_input_error", [](Flow& f) { f.menu(4).keys({"1"}).typeOnly("x"); }},
      {"tables_input_error_answered",
       [](Flow& f) {
         f.menu(4).keys({"1"}).typeOnly("x1").keys({"3.5.", "20"});
       }},
      {"tables_from",
       [](Flow& f) {
         f.menu(4).keys({"11", "1"});
       }},
      {"tables_confirm", [range](Flow& f) { f.menu(4).keys(range); }},
      {"tables_pause",
       [range](Flow& f) {
         // F3 goes into the polled keys, not into the script, because it has to be found while the
         // table is printing and not at a key wait. It must be there before the run starts.
         f.dev.pollKeys.push_back(Key::Special(scan::F3));
         f.menu(4).keys(range).typeOnly("d");
       }},
      {"tables_no_paper",
       [range](Flow& f) {
         f.sink.failAtLine(4, errc::OutOfPaper);
         f.menu(4).keys(range).typeOnly("d");
       }},
      {"tables_abort_or_continue",
       [range](Flow& f) {
         f.sink.failAtLine(4, errc::OutOfPaper);
         f.menu(4).keys(range).typeOnly("dx");
       }},
      {"tables_timeout",
       [range](Flow& f) {
         f.sink.failAtLine(4, errc::DeviceTimeout);
         f.menu(4).keys(range).typeOnly("d");
       }},
      {"tables_done", [range](Flow& f) { f.menu(4).keys(range).typeOnly("d"); }},
  });
}

TEST(Screens, MasterDataEntry) {
  // One untouched Enter for each field: ten on screen A and five on screen B, which leaves two of
  // the 17 master data fields for screen C. A change in the field table's layout has to be
  // followed here and in SaveFaults.
  const Steps screenA(10, "");
  const Steps screenB(5, "");
  ExpectShots({
      {"entry_a", [](Flow& f) { f.menu(2); }},
      {"entry_a_name", [](Flow& f) { f.menu(2).typeOnly("Neue Kas"); }},
      {"entry_a_prompt", [screenA](Flow& f) { f.menu(2).keys(screenA); }},
      {"entry_b", [screenA](Flow& f) { f.menu(2).keys(screenA).typeOnly("w"); }},
      {"entry_b_prompt",
       [screenA, screenB](Flow& f) { f.menu(2).keys(screenA).typeOnly("w").keys(screenB); }},
      {"entry_c",
       [screenA, screenB](Flow& f) { f.menu(2).keys(screenA).typeOnly("w").keys(screenB).typeOnly("w"); }},
      {"entry_c_refused",
       [screenA, screenB](Flow& f) {
         f.menu(2).keys(screenA).typeOnly("w").keys(screenB).typeOnly("w").keys({"4"});
       }},
      {"entry_save_question",
       [screenA, screenB](Flow& f) {
         f.menu(2).keys(screenA).typeOnly("w").keys(screenB).typeOnly("w").keys({"", ""}).typeOnly("w");
       }},
      {"entry_saved",
       [screenA, screenB](Flow& f) {
         // The w leaves screen C for the save question and the j answers it. Without the j the
         // script ends at the question, as in "entry_save_question".
         f.menu(2).keys(screenA).typeOnly("w").keys(screenB).typeOnly("w").keys({"", ""}).typeOnly("wj");
       }},
      {"entry_rate_error", [](Flow& f) { f.menu(2).keys({""}).typeOnly("x"); }},
      {"entry_name_quote", [](Flow& f) { f.menu(2).typeOnly("A\"B"); }},
      {"entry_b_back", [](Flow& f) { f.menu(2).keys(Steps(10, "")).typeOnly("w").keys({"<up>"}); }},
  });
}

TEST(Screens, SaveFaults) {
  struct Fault {
    const char* name;
    int err;
  };
  std::vector<Shot> shots;
  for (Fault fault : {Fault{"save_write_protected", EROFS}, Fault{"save_disk_full", ENOSPC},
                      Fault{"save_not_ready", ENXIO}, Fault{"save_disk_error", EIO}}) {
    // The error number is copied into the script, as the loop variable is gone when ExpectShots
    // runs it. The name may stay a pointer because it points to a string literal.
    shots.push_back({fault.name, [err = fault.err](Flow& f) {
                       InjectFileFault(FileOp::Write, err, 1);
                       f.menu(2).keys(Steps(10, "")).typeOnly("w").keys(Steps(5, "")).typeOnly("w");
                       f.keys({"", ""}).typeOnly("wj");
                     }});
  }
  ExpectShots(shots);
}

}  // namespace
}  // namespace zebri
