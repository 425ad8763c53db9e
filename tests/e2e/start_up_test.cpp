// Stamm.dat that cannot hold master data, met by the real program at start: a FIFO without a
// writer, a device, a huge file, a value no entry screen could store. None is waited on or read
// to its end; each ends with "Die Dateien sind nicht in Ordnung" after a key.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "calculator.h"

namespace zebri::testing {
namespace {

TEST(StartUp, StammDatThatCannotHoldMasterDataIsNotInOrder) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;  // makes the file of that name
  };
  const std::string example(kExampleStammDat);
  const Case cases[] = {
      {"a FIFO", [](const std::string& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }},
      {"a link to /dev/zero", [](const std::string& f) { ASSERT_EQ(symlink("/dev/zero", f.c_str()), 0); }},
      {"a link to /dev/full", [](const std::string& f) { ASSERT_EQ(symlink("/dev/full", f.c_str()), 0); }},
      {"a file of 2 MiB", [&](const std::string& f) { PutFile(f, example + std::string(2 << 20, ' ')); }},
      {"a rate of 1e308",
       [](const std::string& f) {
         PutFile(f, "\"AOK\",1e308,\"\",0,\"\",0,\"\",0,\"\",0\r\n9,7,.15,0,30,1,2\r\n");
       }},
      {"a rate too large for a double",
       [](const std::string& f) {
         PutFile(f, "\"AOK\",1e400,\"\",0,\"\",0,\"\",0,\"\",0\r\n9,7,.15,0,30,1,2\r\n");
       }},
      {"a levy maximum too large for a double",
       [](const std::string& f) {
         PutFile(f, "\"AOK\",13.4,\"\",0,\"\",0,\"\",0,\"\",0\r\n9,7,.15,0,-1e999,1,2\r\n");
       }},
      {"a fund name of ten characters",
       [](const std::string& f) {
         PutFile(f, "\"AOK\",13.4,\"Ersatzkass\",12,\"\",0,\"\",0,\"\",0\r\n9,7,.15,0,30,1,2\r\n");
       }},
      {"a levy maximum of six places",
       [](const std::string& f) {
         PutFile(f, "\"AOK\",13.4,\"\",0,\"\",0,\"\",0,\"\",0\r\n9,7,.15,0,300000,1,2\r\n");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    c.make((dir.path() / "Stamm.dat").string());
    Calculator calc(dir);
    const std::string s = calc.tmux().waitFor("Die Dateien sind nicht in Ordnung");
    EXPECT_NE(Line(s, 21).find("Die Dateien sind nicht in Ordnung"), std::string::npos) << s;
    calc.tmux().keys("x");
    const std::string end = calc.tmux().waitFor("EXIT=");
    EXPECT_NE(end.find("EXIT=1"), std::string::npos) << end;
    EXPECT_FALSE(calc.alternateScreen());
  }
}

}  // namespace
}  // namespace zebri::testing
