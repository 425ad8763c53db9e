// Stamm.dat: reading, writing, loading and saving the master data, and the printer codes.
#include "masterdata/master_data.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <random>
#include <set>

#include "masterdata/engine_rates.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "support/file_test.h"
#include "support/temp_dir.h"

namespace zebri {
namespace {

using testing::FileBytes;
using testing::PutFile;

// The second line of the file that Example() gives. Numbers below 1 are written without their
// leading zero, so 0.15 stands as .15. The cases below that vary only the five funds append this
// line unchanged.
const char kExampleLine2[] = "8,7,.15,2000,80,1,2\r\n";

// A record whose names strain the file format: a comma inside a name, an empty name, blanks at
// both ends and bytes above 0x7F. Names must stay within 9 bytes, as "Ersatz,KK" just does,
// because ReadMasterDataFile refuses longer ones. Many tests compare against these exact values.
MasterData Example() {
  MasterData d;
  d.funds = {{{"AOK", 13.255}, {"Ersatz,KK", 12.8}, {"", 0}, {"  B K K ", 0.75}, {"\x84\x94\x81\xe1", 13}}};
  d.churchTaxRate = 8;
  d.flatChurchTaxRate = 7;
  d.chamberLevyRate = 0.15;
  d.chamberLevyMinGross = 2000;
  d.chamberLevyMax = 80;
  d.printerType = 1;
  d.monitorType = 2;
  return d;
}

// Turns the outcome into a number: 0 when the bytes parse, else the code of the RunError. An
// exception of another type passes through and fails the calling test.
int ParseCode(std::string_view bytes) {
  try {
    ParseMasterData(bytes);
  } catch (const RunError& e) { return e.code; }
  return 0;
}

TEST(MasterDataFile, WritesTwoExactLinesAndReadsThemBack) {
  const MasterData d = Example();
  const std::string text = FormatMasterData(d);
  // The quotes keep the comma and the outer blanks part of their names. The first line holds five
  // pairs of name and rate, the second seven numbers, 17 items in all.
  EXPECT_EQ(text, "\"AOK\",13.255,\"Ersatz,KK\",12.8,\"\",0,\"  B K K \",.75,\"\x84\x94\x81\xe1\",13\r\n" +
                      std::string(kExampleLine2));
  const MasterData back = ParseMasterData(text);
  for (std::size_t i = 0; i < d.funds.size(); ++i) {
    EXPECT_EQ(back.funds[i].name, d.funds[i].name);
    // Exact equality is meant: 13.255 has no exact binary form, so the text must carry enough
    // digits to give the same double back.
    EXPECT_EQ(back.funds[i].rate, d.funds[i].rate);
  }
  // Formatting once more also covers the fields that the loop does not compare.
  EXPECT_EQ(FormatMasterData(back), text);
  EXPECT_EQ(back.chamberLevyRate, 0.15);
}

TEST(MasterDataFile, NamesThatTheFileCannotHoldAreReplaced) {
  MasterData d = Example();
  // The literal is split because a hex escape takes every hex digit that follows: "\x1aC" would be
  // read as one escape, not as 0x1A and a C.
  d.funds[0].name =
      "A\"B\x1a"
      "C\r\nD";
  const MasterData back = ParseMasterData(FormatMasterData(d));
  // The quote becomes an apostrophe, and 0x1A, CR and LF each become 0xFF. One byte replaces one
  // byte, so the name keeps its length of 8.
  EXPECT_EQ(back.funds[0].name,
            "A'B\xff"
            "C\xff\xff"
            "D");
  // The next name and the last item show that the odd name did not shift the items after it.
  EXPECT_EQ(back.funds[1].name, "Ersatz,KK");
  EXPECT_EQ(back.monitorType, 2);
}

// Each input is parsed and formatted again, so differently spelled files can be compared with one
// canonical text. Line ends separate items just as commas do, and an empty item between commas
// counts as an empty name or 0.
TEST(MasterDataFile, ReaderIsTolerant) {
  struct Case {
    const char* name;
    std::string input;
    std::string canonical;  // FormatMasterData of what is read
  };
  const std::string line1 = "\"A\",1,\"B\",2,\"C\",3,\"D\",4,\"E\",5\r\n";
  const std::string canonical = line1 + kExampleLine2;
  // clang-format off
  const Case cases[] = {
      {"one line", "\"A\",1,\"B\",2,\"C\",3,\"D\",4,\"E\",5,8,7,.15,2000,80,1,2", canonical},
      {"one item a line, LF", "\"A\"\n1\n\"B\"\n2\n\"C\"\n3\n\"D\"\n4\n\"E\"\n5\n8\n7\n.15\n2000\n80\n1\n2\n",
       canonical},
      {"CR only", "\"A\",1,\"B\",2,\"C\",3\r\"D\",4,\"E\",5\r8,7,.15,2000,80,1,2\r", canonical},
      {"blanks and tabs", "  \"A\" \t,  1 \t, \"B\",2,\"C\",3,\"D\",4,\"E\",5\r\n 8 , 7,.15,2000,80,1,2",
       canonical},
      {"junk after a quoted name", "\"A\"xyz,1,\"B\"\"\",2,\"C\",3,\"D\",4,\"E\",5\r\n8,7,.15,2000,80,1,2\r\n",
       canonical},
      {"unquoted names keep inner and trailing blanks",
       "A x ,1,B,2,C,3,D,4,E,5\r\n8,7,.15,2000,80,1,2\r\n",
       "\"A x \",1,\"B\",2,\"C\",3,\"D\",4,\"E\",5\r\n" + std::string(kExampleLine2)},
      {"quoted name with a line end", "\"A\r\nx\",1,\"B\",2,\"C\",3,\"D\",4,\"E\",5\r\n8,7,.15,2000,80,1,2\r\n",
       "\"A\xff\xffx\",1,\"B\",2,\"C\",3,\"D\",4,\"E\",5\r\n" + std::string(kExampleLine2)},
      {"malformed numbers as far as they go",
       "\"A\",1x,\"B\",2.0.1,\"C\",abc,\"D\",4e,\"E\",5 6\r\n8,7,.15,2e3,80,1,2\r\n",
       "\"A\",1,\"B\",2,\"C\",0,\"D\",4,\"E\",5\r\n" + std::string(kExampleLine2)},
      {"empty items", "\"\",,,,\"C\",3,\"D\",4,\"E\",5\r\n8,7,.15,2000,80,1,2\r\n",
       "\"\",0,\"\",0,\"C\",3,\"D\",4,\"E\",5\r\n" + std::string(kExampleLine2)},
      {"whatever follows is ignored", canonical + "\"junk\r\n,,\x1a", canonical},
      {"end-of-file mark after the data", canonical + "\x1a" "more", canonical},
      {"exponent forms", line1 + "8,7,1.5E-01,2D+3,80,1,2\r\n", canonical},
      {"a number too large for a double as 0", line1 + "8,7,.15,2000,1e400,1,2\r\n",
       line1 + "8,7,.15,2000,0,1,2\r\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // A number counts as far as it makes sense: 2.0.1 gives 2, 4e gives 4, abc gives 0, and 2D+3
    // gives 2000. Text between a closing quote and the next comma is dropped.
    EXPECT_EQ(FormatMasterData(ParseMasterData(c.input)), c.canonical) << c.name;
  }
}

// All 17 items must be there. An empty item counts between commas, but not at the end of the data,
// so a last comma followed by nothing or blanks is short. With the missing quote the first name
// runs on as "A,1," and the B after it is skipped as junk, which leaves 15 items.
TEST(MasterDataFile, TooFewItemsAreReportedAsShortFile) {
  const std::string line1 = "\"A\",1,\"B\",2,\"C\",3,\"D\",4,\"E\",5\r\n";
  // clang-format off
  const std::string inputs[] = {
      "",
      "\r\n",
      line1,
      line1 + "8,7,.15,2000,80,1\r\n",
      line1 + "8,7,.15,2000,80,1,",
      line1 + "8,7,.15,2000,80,1,   ",
      line1 + "8,7,.15,2000,80,1,\x1a" "2\r\n",
      "\"A,1,\"B\",2,\"C\",3,\"D\",4,\"E\",5\r\n8,7,.15,2000,80,1,2\r\n",  // a quote is missing
      std::string(1 << 20, 'x'),
  };
  // clang-format on
  for (const std::string& in : inputs) { EXPECT_EQ(ParseCode(in), errc::PastEndOfFile) << in.substr(0, 60); }
}

TEST(MasterDataFile, ArbitraryBytesLoadOrFailAsShort) {
  // The length is given because the alphabet contains a NUL, at which a plain C string would end.
  // The literal is split so that the 1 does not join the escape before it.
  const std::string alphabet(
      "\",\r\n \t\x1a"
      "1.5Ee-ax\0\xff",
      17);
  // The fixed seed gives the same inputs on every run, so a failure can be repeated.
  std::mt19937 rng(93);
  for (int i = 0; i < 3000; ++i) {
    std::string bytes(rng() % 200, ' ');
    for (char& b : bytes) b = alphabet[rng() % alphabet.size()];
    const int code = ParseCode(bytes);
    EXPECT_TRUE(code == 0 || code == errc::PastEndOfFile) << code;
  }
  std::string garbage(1 << 20, ' ');
  for (char& b : garbage) b = static_cast<char>(rng());
  const int code = ParseCode(garbage);
  EXPECT_TRUE(code == 0 || code == errc::PastEndOfFile) << code;
  // The first 17 items are empty and complete the record; the remaining commas and the x are never
  // needed.
  EXPECT_EQ(ParseMasterData(std::string(1 << 20, ',') + "x").funds[0].name, "");
}

TEST(PrinterCodes, FollowThePrinterType) {
  const std::string esc = "\x1b";
  const PrinterCodes epson{esc + "@", esc + "\x0f", "", esc + "-1", esc + "-0", ""};
  const PrinterCodes laser{"", "", esc + "(s16.66H", esc + "&dD", esc + "&d@", "\x0c"};
  // A different letter in each field, so that a field left alone or mixed up with another shows.
  const PrinterCodes marker{"r", "c", "p", "u", "v", "e"};
  struct Case {
    double type;
    const PrinterCodes& expected;
  };
  // The type is rounded, halves to the even number: 2.5 becomes 2 and selects the first set, while
  // 3.5 becomes 4 and 0.5 becomes 0, which select none. A type that selects none, NaN included,
  // leaves the codes as they were.
  const Case cases[] = {{1, epson},  {2, epson},    {3, laser},   {2.5, epson},  {3.4, laser}, {0, marker},
                        {4, marker}, {3.5, marker}, {-1, marker}, {NAN, marker}, {0.5, marker}};
  for (const Case& c : cases) {
    // Starting from the letters also proves that the empty strings are really stored: a skipped
    // field would still hold its letter.
    PrinterCodes codes = marker;
    SetPrinterCodes(codes, c.type);
    EXPECT_EQ(codes.printerReset, c.expected.printerReset) << c.type;
    EXPECT_EQ(codes.printerCondensed, c.expected.printerCondensed) << c.type;
    EXPECT_EQ(codes.printerPitch, c.expected.printerPitch) << c.type;
    EXPECT_EQ(codes.printerUnderlineOn, c.expected.printerUnderlineOn) << c.type;
    EXPECT_EQ(codes.printerUnderlineOff, c.expected.printerUnderlineOff) << c.type;
    EXPECT_EQ(codes.printerPageEnd, c.expected.printerPageEnd) << c.type;
  }
}

using testing::CodeOf;
using MasterDataStore = testing::FileTest;

TEST_F(MasterDataStore, SaveThenLoadGivesEveryValueBack) {
  SaveMasterData(Example());
  EXPECT_EQ(dir.names(), std::set<std::string>{"Stamm.dat"});
  EXPECT_EQ(FileBytes("Stamm.dat"), FormatMasterData(Example()));
  MasterData d;
  LoadMasterData(d);
  EXPECT_EQ(FormatMasterData(d), FormatMasterData(Example()));
  EXPECT_EQ(d.funds[0].rate, 13.255);
}

// Saving must find the existing name in its other case. Otherwise a second file, Stamm.dat, would
// stand beside STAMM.DAT.
TEST_F(MasterDataStore, UpperCaseFileIsReadAndReplaced) {
  PutFile("STAMM.DAT", "\"\",0,\"\",0,\"\",0,\"\",0,\"X\",0\r\n1,1,1,1,1,3,1\r\n");
  MasterData d;
  LoadMasterData(d);
  EXPECT_EQ(d.funds[4].name, "X");
  EXPECT_EQ(d.printerType, 3);
  SaveMasterData(Example());
  EXPECT_EQ(dir.names(), std::set<std::string>{"STAMM.DAT"});
  EXPECT_EQ(FileBytes("STAMM.DAT"), FormatMasterData(Example()));
}

TEST_F(MasterDataStore, LoadFailuresKeepTheRecord) {
  MasterData d = Example();
  EXPECT_EQ(CodeOf([&] { LoadMasterData(d); }), errc::FileNotFound);
  PutFile("Stamm.dat", "\"A\",1,\"B\",2\r\n");
  EXPECT_EQ(CodeOf([&] { LoadMasterData(d); }), errc::PastEndOfFile);
  SaveMasterData(Example());
  InjectFileFault(FileOp::Read, ENXIO, 1);
  // 99 differs from the 8 in the file, so the checks below can tell an untouched record from a
  // loaded one.
  d.churchTaxRate = 99;
  EXPECT_EQ(CodeOf([&] { LoadMasterData(d); }), errc::DriveNotReady);
  EXPECT_EQ(d.churchTaxRate, 99);
  LoadMasterData(d);  // the retry
  EXPECT_EQ(d.churchTaxRate, 8);
}

// What no entry screen could store refuses the file; what it could, even at the edge, loads.
TEST(MasterDataFaults, ValuesBeyondTheEntryFields) {
  // The member pointer lets one table set any numeric field. Both limits are themselves refused:
  // 99.999 passes and 100 does not, -9.99 passes and -10 does not.
  struct Case {
    double MasterData::*field;
    double value;
    const char* fault;  // nullptr: accepted
  };
  const double inf = std::numeric_limits<double>::infinity();
  // clang-format off
  const Case cases[] = {
      {&MasterData::churchTaxRate,       99.999,   nullptr},
      {&MasterData::churchTaxRate,       -9.99,    nullptr},
      {&MasterData::churchTaxRate,       100,      "churchTaxRate 100 is not between -10 and 100"},
      {&MasterData::churchTaxRate,       -10,      "churchTaxRate -10 is not between -10 and 100"},
      {&MasterData::flatChurchTaxRate,   1e308,    "flatChurchTaxRate 1E+308 is not between -10 and 100"},
      {&MasterData::chamberLevyRate,     -inf,     "chamberLevyRate -Inf is not between -10 and 100"},
      {&MasterData::chamberLevyRate,     std::nan(""), "chamberLevyRate NaN is not between -10 and 100"},
      {&MasterData::chamberLevyMinGross, 99999.99, nullptr},
      {&MasterData::chamberLevyMax,      100000,   "chamberLevyMax 100000 is not between -10000 and 100000"},
      {&MasterData::printerType,         4,        nullptr},  // used unchanged: the codes stay
      {&MasterData::printerType,         10,       "printerType 10 is not between -1 and 10"},
      {&MasterData::monitorType,         -1,       "monitorType -1 is not between -1 and 10"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // A fresh valid record for each case, so that the fault found can only come from the one field
    // changed.
    MasterData d = Example();
    d.*c.field = c.value;
    const auto fault = FindMasterDataFault(d);
    if (!c.fault) {
      EXPECT_EQ(fault, std::nullopt) << c.value;
    } else {
      ASSERT_NE(fault, std::nullopt) << c.value;
      EXPECT_EQ(DescribeMasterDataFault(*fault), c.fault);
    }
  }
  MasterData d = Example();
  d.funds[2].rate = 250;
  d.churchTaxRate = 1e308;
  ASSERT_NE(FindMasterDataFault(d), std::nullopt);
  // Both the rate of funds[2] and the church tax rate are out of range. The funds come first in
  // the file, and the message counts them from 1.
  EXPECT_EQ(FindMasterDataFault(d)->field, "fund 3 rate");  // the first in the file's order
}

// A FIFO, a device or a huge file is never read to its end, and is not in order; so is a
// file of values no entry screen could store. The record stays as it was.
TEST_F(MasterDataStore, FilesThatCannotHoldMasterDataAreNotInOrder) {
  // Nothing ever writes to this FIFO, so a reader that simply opened and read it would block, and
  // /dev/zero would never end. The kind of file has to be checked before its contents.
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", "zero"), 0);
  PutFile("big", std::string(2 << 20, ' '));
  PutFile("short", "\"A\",1,\"B\",2\r\n");
  PutFile("inf", "\"AOK\",13.4,\"\",0,\"\",0,\"\",0,\"\",0\r\n9,7,1e308,0,30,1,2\r\n");
  // Here 1e400 is reported as Inf, although ParseMasterData alone reads it as 0. The 1e308 above
  // is still finite and fails only by its range.
  PutFile("over", "\"AOK\",13.4,\"\",0,\"\",0,\"\",0,\"\",0\r\n9,7,1e400,0,30,1,2\r\n");
  PutFile("under", "\"AOK\",13.4,\"\",0,\"\",0,\"\",0,\"\",0\r\n9,7,.15,0,-1E999,1,2\r\n");
  PutFile("long", "\"AOK\",13.4,\"\",0,\"Ersatzkass\",0,\"\",0,\"\",0\r\n9,7,.15,0,30,1,2\r\n");
  PutFile("unquoted", "AOK,13.4,,0,,0,,0,Betriebs KK,0\r\n9,7,.15,0,30,1,2\r\n");
  const std::pair<const char*, const char*> cases[] = {
      {"fifo", "not a regular file"},
      {"zero", "not a regular file"},
      {"big", "larger than 1048576 bytes"},
      {"short", "fewer than the 17 items of the master data"},
      {"inf", "chamberLevyRate 1E+308 is not between -10 and 100"},
      {"over", "chamberLevyRate Inf is not between -10 and 100"},
      {"under", "chamberLevyMax -Inf is not between -10000 and 100000"},
      {"long", "fund 3 name has 10 characters, more than its 9"},
      {"unquoted", "fund 5 name has 11 characters, more than its 9"},
  };
  for (const auto& [name, detail] : cases) {
    try {
      ReadMasterDataFile(name);
      // Without this line a file that was wrongly accepted would pass the test, since no exception
      // would reach the checks below.
      ADD_FAILURE() << name << " was read";
    } catch (const NotInOrder& e) {
      // The code is the same for every reason; only the detail tells them apart.
      EXPECT_EQ(e.code, errc::PastEndOfFile) << name;
      EXPECT_EQ(e.detail, detail) << name;
    }
  }
  for (const char* name : {"fifo", "zero"}) {
    // The same files under the real name, now through LoadMasterData. For "zero" both the rename
    // and the unlink act on the link, not on the device.
    rename(name, "Stamm.dat");
    MasterData d = Example();
    EXPECT_EQ(CodeOf([&] { LoadMasterData(d); }), errc::PastEndOfFile) << name;
    EXPECT_EQ(FormatMasterData(d), FormatMasterData(Example()));
    unlink("Stamm.dat");
  }
}

TEST_F(MasterDataStore, WriteProtectedSaveSucceedsOnceTheProtectionIsGone) {
  PutFile("Stamm.dat", "old");
  // Each failed save uses up one of the three faults, so the fourth save goes through.
  InjectFileFault(FileOp::Write, EROFS, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(CodeOf([] { SaveMasterData(Example()); }), errc::WriteProtected);
    EXPECT_EQ(FileBytes("Stamm.dat"), "old");
  }
  SaveMasterData(Example());
  EXPECT_EQ(FileBytes("Stamm.dat"), FormatMasterData(Example()));
  EXPECT_EQ(dir.names(), std::set<std::string>{"Stamm.dat"});
}

// The engine reads the five fund rates, the church tax rate and the three levy values, each from
// its own field.
TEST(EngineRatesOfMasterData, EachRateFromItsField) {
  // The nine values all differ, so a rate taken from a neighbouring field shows.
  EngineRates expected;
  expected.fundRates = {13.255, 12.8, 0, 0.75, 13};
  expected.churchTaxRate = 8;
  expected.chamberLevyRate = 0.15;
  expected.chamberLevyMinGross = 2000;
  expected.chamberLevyMax = 80;
  EXPECT_EQ(RatesOf(Example()), expected);
}

TEST(DistributedMasterData, IsInTheExactFileFormat) {
  const std::string bytes = FileBytes(ZEBRI_SOURCE_DIR "/dist/Stamm.dat");
  const MasterData d = ParseMasterData(bytes);
  // Byte for byte, so an edit by hand that still parses but is spelled differently fails here.
  EXPECT_EQ(FormatMasterData(d), bytes);
  for (const HealthFund& f : d.funds) {
    // ParseMasterData does not refuse long names, so the limit of 9 is checked here.
    EXPECT_LE(f.name.size(), 9u);
    EXPECT_GT(f.rate, 10);
  }
  EXPECT_EQ(d.printerType, 1);
  EXPECT_EQ(d.monitorType, 2);
}

}  // namespace
}  // namespace zebri
