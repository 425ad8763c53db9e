// The manual entry with the user's pager: the viewer keeps the screen until Enter when the pager
// is missing, fails or did not wait for the user; a pager that pages hands back at once; and a
// calculator ended while the pager runs ends the pager too.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "calculator.h"

namespace zebri::testing {
namespace {

// A short manual in CP437: "Größe" in the second line.
constexpr std::string_view kManual =
    "Kurze Anleitung\r\nGr\x94\xE1"
    "e der Felder\r\n";

std::string ManualDir(const TempDir& dir) {
  dir.write("Stamm.dat", kExampleStammDat);
  dir.write("BEDIENUNG.DOC", kManual);
  return dir.path().string();
}

// From the start screen to "Bedienungshinweise" (entry 6: up twice from entry 1) and Enter.
void OpenManual(Tmux& t) {
  t.waitFor(kMenuPrompt);
  t.keys("Up Up Enter");
}

void EndFromMenu(Tmux& t) {
  t.waitFor(kMenuPrompt);
  t.keys("Up Enter");
  const std::string s = t.waitFor("EXIT=");
  EXPECT_NE(s.find("EXIT=0"), std::string::npos) << s;
}

TEST(Manual, ViewerWaitsForEnterWhenThePagerDidNot) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* pager;
    const char* shown;  // on the screen above the prompt
  };
  const Case cases[] = {
      {"cat",
       "Gr\xC3\xB6\xC3\x9F"
       "e der Felder"},
      {"zebri-no-such-pager", "Das Anzeigeprogramm zebri-no-such-pager ist nicht vorhanden."},
      {"false", "Das Anzeigeprogramm false endete mit Fehler 1."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pager);
    TempDir dir;
    ManualDir(dir);
    Calculator calc(dir, std::string("PAGER=") + c.pager);
    Tmux& t = calc.tmux();
    OpenManual(t);
    const std::string s = t.waitFor("Weiter mit <Enter>");
    EXPECT_NE(s.find(c.shown), std::string::npos) << s;
    EXPECT_EQ(s.find(kMenuPrompt), std::string::npos) << s;
    EXPECT_FALSE(calc.alternateScreen());
    EXPECT_TRUE(calc.cooked());
    t.keys("Enter");
    EndFromMenu(t);
  }
}

// Only a regular file is a manual: a FIFO, a device or a folder of that name is as missing, with
// the viewer's message instead of a pager that hangs or shows nothing.
TEST(Manual, NotARegularFileIsMissing) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* kind;
    void (*make)(const std::filesystem::path&);
  };
  const Case cases[] = {
      {"FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
      {"device", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
      {"folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TempDir dir;
    dir.write("Stamm.dat", kExampleStammDat);
    c.make(dir.path() / "bedienung.doc");
    Calculator calc(dir, "PAGER=cat");
    Tmux& t = calc.tmux();
    OpenManual(t);
    const std::string s = t.waitFor("Weiter mit <Enter>");
    EXPECT_NE(s.find("Die Datei BEDIENUNG.DOC ist nicht vorhanden."), std::string::npos) << s;
    t.keys("Enter");
    EndFromMenu(t);
  }
}

// A pager that ends before it has read the manual leaves only the viewer's message: the
// converters writing into the closed pipe say nothing.
TEST(Manual, PagerFailureShowsNoToolMessage) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  dir.write("Stamm.dat", kExampleStammDat);
  std::string manual;
  while (manual.size() < 1000000) manual += kManual;  // far more than a pipe holds
  dir.write("BEDIENUNG.DOC", manual);
  Calculator calc(dir, "PAGER=false");
  Tmux& t = calc.tmux();
  OpenManual(t);
  const std::string s = t.waitFor("Weiter mit <Enter>");
  EXPECT_NE(s.find("Das Anzeigeprogramm false endete mit Fehler 1."), std::string::npos) << s;
  for (const char* stray : {"tr:", "iconv:", "error"}) EXPECT_EQ(s.find(stray), std::string::npos) << s;
  t.keys("Enter");
  EndFromMenu(t);
}

TEST(Manual, PagerThatWaitedForTheUserHandsBackAtOnce) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  ManualDir(dir);
  // Pages for longer than the viewer's second, then ends as a user's "q" would end it.
  WriteScript(dir.path() / "pager", "cat >/dev/null\necho SEITE 1\nsleep 1.5\n");
  Calculator calc(dir, "PAGER=" + (dir.path() / "pager").string());
  Tmux& t = calc.tmux();
  OpenManual(t);
  t.waitFor("SEITE 1");
  const std::string s = t.waitFor(kMenuPrompt);  // no key sent
  EXPECT_EQ(s.find("Weiter mit"), std::string::npos) << s;
  EndFromMenu(t);
}

TEST(Manual, EndingTheCalculatorEndsThePager) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    TempDir dir;
    ManualDir(dir);
    const auto pagerPid = dir.path() / "pager.pid";
    WriteScript(dir.path() / "pager",
                "echo $$ >" + pagerPid.string() + "\necho PAGER LAEUFT\nread x </dev/tty\n");
    Calculator calc(dir, "PAGER=" + (dir.path() / "pager").string());
    Tmux& t = calc.tmux();
    OpenManual(t);
    t.waitFor("PAGER LAEUFT");
    const pid_t pager = PidFrom(pagerPid);
    ASSERT_GT(pager, 1);
    calc.signal(sig);
    const std::string s = t.waitFor("EXIT=");
    EXPECT_NE(s.find("EXIT=" + std::to_string(128 + sig)), std::string::npos) << s;
    WaitUntil([&] { return !Running(pager); }, "the end of the pager");
    EXPECT_FALSE(calc.alternateScreen());
    EXPECT_TRUE(calc.cooked());
  }
}

}  // namespace
}  // namespace zebri::testing
