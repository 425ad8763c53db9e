// The master data field table as its readers apply it: every value typed into an entry screen,
// written into Stamm.dat and given to lohn93 as --master-json is taken by all or refused by all,
// and a taken value is the same. Only the entry screen's accepted values refuse what the files
// take (a printer or monitor type the screen does not offer is used unchanged).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/master_json.h"
#include "flow_fixture.h"
#include "masterdata/master_fields.h"
#include "platform/run_error.h"

namespace zebri {
namespace {

using testing::Flow;
using testing::operator+;
using testing::Steps;

struct Verdict {
  bool taken;
  double number;
  std::string text;
};

Verdict VerdictOf(bool taken, const MasterData& m, const MasterFieldRule& rule) {
  if (rule.text) return {taken, 0, TextOf(m, rule)};
  return {taken, NumberOf(m, rule), {}};
}

// The keys from the menu to field k: untouched Enter on the fields before it, "w" at the end of
// screens A and B.
Steps StepsTo(std::size_t k) {
  Steps steps;
  for (std::size_t i = 0; i < k; ++i) {
    steps.push_back("");
    if (i == 9 || i == 14) steps.push_back("<w>");
  }
  return steps;
}

Verdict ThroughScreen(std::size_t k, const std::string& typed) {
  Flow f;
  f.menu(2);
  for (const std::string& s : StepsTo(k)) {
    if (s == "<w>") f.typeOnly("w");
    else f.keys({s});
  }
  f.keys({typed});
  EXPECT_FALSE(f.run());
  // A refused value beeps: an input error waits for a key, a value not accepted is edited again.
  return VerdictOf(f.dev.beeps == 0, f.p.master, kMasterFields[k]);
}

// The sample master data's items, field k replaced by the text.
std::vector<std::string> Items(std::size_t k, const std::string& text) {
  std::vector<std::string> items = {"AOK",  "13.4", "BEK", "12",   "DAK", "13.1", "TK", "12.2", "IKK",
                                    "12.6", "9",    "7",   "0.15", "0",   "30",   "1",  "2"};
  items[k] = text;
  return items;
}

// Stamm.dat of the items: the funds on the first line, the rest on the second.
std::string StammDat(const std::vector<std::string>& items) {
  std::string file;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) file += i == 10 ? "\r\n" : ",";
    file += kMasterFields[i].text ? "\"" + items[i] + "\"" : items[i];
  }
  return file + "\r\n";
}

Verdict ThroughStammDat(std::size_t k, const std::string& text) {
  testing::TempDir dir;
  dir.write("Stamm.dat", StammDat(Items(k, text)));
  try {
    return VerdictOf(true, ReadMasterDataFile("Stamm.dat"), kMasterFields[k]);
  } catch (const NotInOrder&) { return {false, 0, {}}; }
}

Verdict ThroughJson(std::size_t k, const std::string& text) {
  const std::vector<std::string> items = Items(k, text);
  auto value = [&](std::size_t i) { return kMasterFields[i].text ? "\"" + items[i] + "\"" : items[i]; };
  std::string json = "{\"funds\": [";
  for (std::size_t i = 0; i < 10; i += 2) {
    if (i > 0) json += ", ";
    json += "{\"name\": " + value(i) + ", \"rate\": " + value(i + 1) + "}";
  }
  json += "]";
  for (std::size_t i = 10; i < items.size(); ++i)
    json += ", \"" + std::string(kMasterFields[i].key) + "\": " + value(i);
  json += "}";
  try {
    return VerdictOf(true, batch::MasterDataFromJson(json), kMasterFields[k]);
  } catch (const std::runtime_error&) { return {false, 0, {}}; }
}

// Values around the edges of each field's places and accepted values, as far as they fit the field.
std::vector<std::string> Candidates(const MasterFieldRule& rule) {
  std::vector<std::string> texts;
  if (rule.text) {
    texts = {"X", "Ersatzkas", "Betriebs"};
  } else {
    texts = {"0",        "-1",    "1",      "2",      "3",     "4",     "0.5", "9",
             "-9",       "10",    "99.9",   "99.99",  "100",   "-9.99", "-10", "99999.99",
             "-9999.99", "99999", "100000", "-10000", "1e400", "-1e400"};
  }
  std::vector<std::string> fitting;
  for (const std::string& t : texts)
    if (static_cast<int>(t.size()) <= rule.width) fitting.push_back(t);
  return fitting;
}

TEST(MasterFields, ScreenStammDatAndJsonTakeTheSameValues) {
  for (std::size_t k = 0; k < kMasterFields.size(); ++k) {
    const MasterFieldRule& rule = kMasterFields[k];
    for (const std::string& text : Candidates(rule)) {
      SCOPED_TRACE(MasterFieldName(rule) + " = " + text);
      const Verdict screen = ThroughScreen(k, text);
      const Verdict stamm = ThroughStammDat(k, text);
      const Verdict json = ThroughJson(k, text);
      EXPECT_EQ(stamm.taken, json.taken);
      const bool onlyTheScreenRefuses = rule.accepted.checked && !rule.accepted.takes(json.number);
      EXPECT_EQ(screen.taken, json.taken && !onlyTheScreenRefuses);
      if (json.taken) {
        EXPECT_EQ(stamm.number, json.number);
        EXPECT_EQ(stamm.text, json.text);
      }
      if (screen.taken && json.taken) {
        EXPECT_EQ(screen.number, json.number);
        EXPECT_EQ(screen.text, json.text);
      }
    }
  }
}

// A name longer than the entry field: the screen keeps only what fits, the files refuse it.
TEST(MasterFields, NamesLongerThanTheFieldAreRefusedByTheFiles) {
  for (std::size_t k = 0; k < 10; k += 2) {
    SCOPED_TRACE(k);
    EXPECT_EQ(ThroughScreen(k, "Ersatzkasse").text, "Ersatzkas");
    EXPECT_FALSE(ThroughStammDat(k, "Ersatzkass").taken);
    EXPECT_FALSE(ThroughJson(k, "Ersatzkass").taken);
  }
  // lohn93's JSON is UTF-8: a name is counted in the characters the screen shows.
  EXPECT_EQ(ThroughJson(0, "Münchener").text, Cp437("Münchener"));
  EXPECT_FALSE(ThroughJson(0, "Münchener1").taken);
}

// A number too large for a double or a name longer than its field: a Stamm.dat the entry screens
// could not have written stops the calculator at the start; lohn93 refuses it in either form.
TEST(MasterFields, CalculatorRefusesAStammDatNoScreenCouldWrite) {
  for (const auto& [k, text] : std::vector<std::pair<std::size_t, std::string>>{
           {1, "1e400"}, {14, "-1E999"}, {12, "1d400"}, {4, "Ersatzkass"}}) {
    SCOPED_TRACE(text);
    Flow f;
    f.dir.write("Stamm.dat", StammDat(Items(k, text)));
    f.typeOnly("x");
    EXPECT_TRUE(f.run());
    EXPECT_EQ(f.footer(), testing::Padded("Die Dateien sind nicht in Ordnung"));
    EXPECT_EQ(f.p.ui.exitStatus, 1);
    EXPECT_FALSE(ThroughStammDat(k, text).taken);
    if (text != "1d400") { EXPECT_FALSE(ThroughJson(k, text).taken); }
  }
}

}  // namespace
}  // namespace zebri
