// Hostile and broken input: no crash, bounded records, clear messages; and the same output for
// any number of jobs.
#include <gtest/gtest.h>

#include "batch_fixture.h"
#include "support/no_new_threads.h"

namespace zebri::batch::test {
namespace {

// One row of the table below. Status and err are compared whole, so an additional message fails a
// case as surely as a wrong one. An empty format leaves the choice to the input's first character.
struct Hostile {
  const char* what;
  std::string input;
  std::optional<Format> format;
  int status;
  std::string err;
  int rows;  // results written
};

const std::string kHeader = "id,taxClass,grossWage\n";
// Ten bytes over the record limit and without a line end of its own, so each case decides whether
// and where the record ends.
const std::string kLong(kMaxRecord + 10, 'x');
// The limit is spelled out as text here, while kLong follows kMaxRecord; a new limit means looking
// at both.
const std::string kTooLong = "longer than 1048576 bytes (is a line end missing?)";

TEST(BatchHostile, BrokenInputIsRefusedWithItsLine) {
  // clang-format off
  const Hostile cases[] = {
      {"a bare CR after a refused header", "id,x\rA,B\n", std::nullopt, kExitUnreadable,
       "lohn93: standard input: line 1: a carriage return inside the header row (lines end with a line feed)\n", 0},
      {"a bare CR after a repeated column", "id,id\rA,B\n", std::nullopt, kExitUnreadable,
       "lohn93: standard input: line 1: a carriage return inside the header row (lines end with a line feed)\n", 0},
      {"a bare CR in a row", kHeader + "a,1,3000\rb,1,3000\nc,1,3000\n", std::nullopt, kExitRowsRejected,
       "lohn93: standard input: line 2: a carriage return inside the row (lines end with a line feed)\n", 1},
      {"a header without a line end, too long", kLong, std::nullopt, kExitUnreadable,
       "lohn93: standard input: line 1: the header row is longer than 1048576 bytes\n", 0},
      {"a row too long", kHeader + "a,1,3000\n" + kLong + "\nb,1,3000\n", std::nullopt, kExitRowsRejected,
       "lohn93: standard input: line 3: " + kTooLong + "\n", 2},
      {"a quote never closed, over many lines", kHeader + "\"" + std::string(600000, '\n') + kLong + "\nb,1,3000\n",
       std::nullopt, kExitRowsRejected, "lohn93: standard input: line 2: " + kTooLong + "\n", 1},
      {"a JSON line too long", "{\"taxClass\": 1, \"grossWage\": 1}\n" + std::string(kMaxRecord + 1, '\0'),
       Format::Jsonl, kExitRowsRejected, "lohn93: standard input: line 2: " + kTooLong + "\n", 1},
      {"a NUL in an id", kHeader + std::string("a\0b,1,3000\n", 11), std::nullopt, kExitRowsRejected,
       "lohn93: standard input: line 2: id: \"a\\x00b\" holds a control character\n", 0},
      {"a NUL in a JSON id", "{\"id\": \"a\\u0000\", \"taxClass\": 1, \"grossWage\": 1}\n", Format::Jsonl,
       kExitRowsRejected, "lohn93: standard input: line 1: id: \"a\\x00\" holds a control character\n", 0},
      {"invalid UTF-8 in a JSON line", "{\"id\": \"\xC3\", \"taxClass\": 1, \"grossWage\": 1}\n", Format::Jsonl,
       kExitRowsRejected, "lohn93: standard input: line 1: not valid JSON: The input is not valid UTF-8\n", 0},
      {"nothing but blank lines", "\n \n\t\n", Format::Csv, kExitUnreadable, "lohn93: standard input: line 1: the header row is missing\n", 0},
  };
  // clang-format on
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.what);
    const BatchRun run = RunOn(c.input, c.format);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    const std::size_t lines = static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n'));
    // Refused rows leave no line because RunOn skips them, so the line feeds are the computed rows
    // plus a CSV header. The overlong row gives 2 + 1 = 3, the NUL in a CSV id 0 + 1 = 1. Status 2
    // refuses the whole input before a header is written, and JSON Lines have none.
    EXPECT_EQ(lines, static_cast<std::size_t>(c.rows) + (c.format == Format::Jsonl ? 0 : c.status != 2));
  }
}

// Rates no entry screen could store give amounts that are not finite: the row is refused, and
// no inf or nan is ever written.
TEST(BatchHostile, AmountsThatAreNotFiniteRefuseTheRow) {
  MasterData m = ParseMasterData(zebri::testing::kExampleStammDat);
  // The rate itself is finite, but multiplied by a wage of 3000 it passes the largest double,
  // about 1.8e308, and becomes infinite. The row names no healthFund and so takes the start value
  // 1.
  m.funds[0].rate = 1e308;
  const BatchRun run = RunWith(kHeader + "a,1,3000\n", BatchOptions{}, RatesOf(m));
  EXPECT_EQ(run.status, kExitRowsRejected);
  EXPECT_EQ(
      run.err,
      "lohn93: standard input: line 2: an amount is not finite or too large to show (are the master data sound?)\n");
  EXPECT_EQ(run.out.find("inf"), std::string::npos);
}

// Good rows, refused ones and blank lines, many chunks' worth: one job or eight give the same
// bytes and the same messages in the same order.
TEST(BatchHostile, OutputIsTheSameForAnyNumberOfJobs) {
  std::string csv = "id,taxClass,grossWage,period,periodCount,childAllowances,grossFromNet\n";
  std::string jsonl;
  for (int i = 0; i < 6000; ++i) {
    const std::string id = "E" + std::to_string(i);
    // Class 9 does not exist, so every 97th row is refused, and every 89th for its wage "abc". Row
    // 0 has both faults.
    const int taxClass = i % 97 == 0 ? 9 : i % 7;
    const std::string wage =
        i % 89 == 0 ? "abc" : std::to_string(500 + (i * 37) % 8500) + "." + std::to_string(i % 100);
    const int period = i % 5 == 0 ? 2 : 1;
    // A net to gross row may need many trials where the others need one computation, which makes
    // the work uneven between rows.
    const std::string net = i % 13 == 0 ? "1" : "0";
    csv += id + "," + std::to_string(taxClass) + "," + wage + "," + std::to_string(period) + ",3," +
           (i % 3 ? "0.5" : "1") + "," + net + "\n";
    // The wage is a JSON string so that "abc" stays valid JSON and is refused as a number, as in
    // the CSV.
    jsonl += "{\"id\":\"" + id + "\",\"taxClass\":" + std::to_string(taxClass) + ",\"grossWage\":\"" + wage +
             "\",\"period\":" + std::to_string(period) + ",\"grossFromNet\":" + net + "}\n";
    // Twelve times (i = 0, 501, ... 5511) a blank line and a malformed one follow the row,
    // shifting later line numbers.
    if (i % 501 == 0) {
      csv += "\nbro\"ken,1\n";
      jsonl += "\n{\"broken\"\n";
    }
  }
  for (const std::string* input : {&csv, &jsonl}) {
    BatchOptions options;
    options.jobs = 1;
    const BatchRun one = RunWith(*input, options);
    options.jobs = 8;
    const BatchRun eight = RunWith(*input, options);
    EXPECT_EQ(one.status, kExitRowsRejected);
    EXPECT_GT(std::count(one.out.begin(), one.out.end(), '\n'), 5000);  // several chunks
    EXPECT_NE(one.err.find("lohn93: standard input: line 5"), std::string::npos);
    EXPECT_EQ(eight.status, one.status);
    // Compared inside EXPECT_TRUE so that a failure does not print both outputs, thousands of
    // lines each.
    EXPECT_TRUE(eight.out == one.out);
    EXPECT_EQ(eight.err, one.err);
  }
}

// Where no worker thread can be started, lohn93 computes on the calling thread: the same output
// as one job gives.
TEST(BatchHostile, RowsAreComputedWhenNoWorkerCanBeStarted) {
  std::string csv = "id,taxClass,grossWage,grossFromNet\n";
  for (int i = 0; i < 5000; ++i)
    csv += "E" + std::to_string(i) + "," + std::to_string(i % 8) + "," + std::to_string(500 + i) + "," +
           (i % 11 == 0 ? "1" : "0") + "\n";
  BatchOptions options;
  // The reference is computed before threads are refused.
  const BatchRun one = RunWith(csv, options);
  options.jobs = 4;
  const auto verdict = zebri::testing::WithoutNewThreads([&] {
    const BatchRun four = RunWith(csv, options);
    // The three comparisons come back as one verdict, so a failure does not tell which of them
    // differed.
    return four.status == one.status && four.out == one.out && four.err == one.err;
  });
  // Must come before the check for Passed, which this verdict would fail; the skip also leaves the
  // test.
  if (verdict == zebri::testing::ChildVerdict::CannotRefuseThreads)
    GTEST_SKIP() << "threads cannot be refused here";
  EXPECT_EQ(verdict, zebri::testing::ChildVerdict::Passed);
  EXPECT_EQ(one.status, kExitRowsRejected);  // class 7 is refused
}

}  // namespace
}  // namespace zebri::batch::test
