// The built lohn93: files, standard input, master data sources and exit statuses.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>

#include "batch_fixture.h"
#include "zebri_version.h"

namespace zebri::batch::test {
namespace {

using zebri::testing::kExampleStammDat;
using zebri::testing::TempDir;

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the program in the temporary directory with a shell command line after its name.
ProgramRun Lohn93(const TempDir& dir, const std::string& arguments) {
  const char* binaryDir = std::getenv("ZEBRI_BINARY_DIR");
  if (!binaryDir) return {};
  const std::string command = "cd '" + dir.path().string() + "' && '" + binaryDir + "/dist/lohn93' " +
                              arguments + " >out.txt 2>err.txt";
  const int raw = std::system(command.c_str());
  ProgramRun r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = dir.read("out.txt");
  r.err = dir.read("err.txt");
  return r;
}

constexpr const char* kCases = "id,taxClass,grossWage\nanna,1,3000\nbert,7,3000\n";

TEST(BatchProgram, FileAndStandardInput) {
  if (!std::getenv("ZEBRI_BINARY_DIR")) GTEST_SKIP() << "ZEBRI_BINARY_DIR is not set";
  TempDir dir;
  dir.write("STAMM.DAT", kExampleStammDat);  // found in any case of the name
  dir.write("cases.csv", kCases);

  const ProgramRun file = Lohn93(dir, "cases.csv");
  EXPECT_EQ(file.status, 1);
  EXPECT_EQ(file.err, "line 3: taxClass: 7 is not one of 0, 1, 2, 3, 4, 5, 6\n");
  const std::vector<CsvRow> rows = ReadCsvOutput(file.out);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("id"), "anna");
  EXPECT_EQ(rows[0].at("wageTax"), "441.50");
  EXPECT_EQ(std::llround(std::stod(rows[0].at("netWage")) * 100), 195327);

  // The same through standard input, as JSON Lines out; and a JSON Lines file by its extension.
  const ProgramRun piped = Lohn93(dir, "--output jsonl - <cases.csv");
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.out.rfind("{\"id\":\"anna\",\"annualTaxWage\":36019.99,", 0), 0u) << piped.out;
  dir.write("cases.ndjson", "{\"taxClass\": 1, \"grossWage\": 3000}\n");
  const ProgramRun jsonl = Lohn93(dir, "cases.ndjson");
  EXPECT_EQ(jsonl.status, 0) << jsonl.err;
  EXPECT_NE(jsonl.out.find("\"wageTax\":441.50,"), std::string::npos);
  const ProgramRun forced = Lohn93(dir, "--format jsonl <cases.ndjson");
  EXPECT_EQ(forced.out, jsonl.out);

  // Master data as JSON give the same amounts.
  dir.write("master.json",
            R"({"funds": [{"name": "AOK", "rate": 13.4}, {"name": "BEK", "rate": 12}],
                "churchTaxRate": 9, "chamberLevyRate": 0.15, "chamberLevyMinGross": 0,
                "chamberLevyMax": 30})");
  EXPECT_EQ(Lohn93(dir, "--master-json master.json cases.csv").out, file.out);
}

TEST(BatchProgram, ExitStatuses) {
  if (!std::getenv("ZEBRI_BINARY_DIR")) GTEST_SKIP() << "ZEBRI_BINARY_DIR is not set";
  TempDir dir;
  dir.write("cases.csv", kCases);
  dir.write("good.csv", "taxClass,grossWage\n1,3000\n");

  const ProgramRun noStamm = Lohn93(dir, "good.csv");
  EXPECT_EQ(noStamm.status, 2);
  EXPECT_EQ(noStamm.err, "lohn93: Stamm.dat: file not found\n");

  dir.write("short.dat", "\"AOK\",13.4\r\n");
  const ProgramRun shortStamm = Lohn93(dir, "--stamm short.dat good.csv");
  EXPECT_EQ(shortStamm.status, 2);
  EXPECT_EQ(shortStamm.err, "lohn93: short.dat: fewer than the 17 items of the master data\n");

  dir.write("Stamm.dat", kExampleStammDat);
  EXPECT_EQ(Lohn93(dir, "good.csv").status, 0);
  EXPECT_EQ(Lohn93(dir, "cases.csv").status, 1);
  const ProgramRun noInput = Lohn93(dir, "missing.csv");
  EXPECT_EQ(noInput.status, 2);
  EXPECT_EQ(noInput.err, "lohn93: missing.csv: cannot be opened\n");
  dir.write("bad.csv", "grossWage,colour\n3000,red\n");
  EXPECT_EQ(Lohn93(dir, "bad.csv").status, 2);
  dir.write("bad.json", R"({"funds": [], "churchTaxRate": "9"})");
  const ProgramRun badJson = Lohn93(dir, "--master-json bad.json good.csv");
  EXPECT_EQ(badJson.status, 2);
  EXPECT_EQ(badJson.err, "lohn93: bad.json: churchTaxRate is not a number\n");
  EXPECT_EQ(Lohn93(dir, "--format xml good.csv").status, 2);

  const ProgramRun version = Lohn93(dir, "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "lohn93 " ZEBRI_VERSION "\n");
  const ProgramRun help = Lohn93(dir, "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Exit status"), std::string::npos);
}

}  // namespace
}  // namespace zebri::batch::test
