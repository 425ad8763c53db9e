// The installer: the welcome box, a key, then the copy into C:\ZEBRI93 and the closing box.
// It takes no arguments but --help and --version.
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "installer/boxes.h"
#include "installer/commands.h"
#include "installer/terminal.h"
#include "platform/program_arguments.h"
#include "zebri_version.h"

namespace {

using namespace zebri::installer;

void Show(Terminal& t, const Box& box) {
  for (const std::string& row : box) t.writeLine(row);
}

// An empty HOME counts as unset; the user database is asked next, and the current directory is the
// last resort.
std::filesystem::path HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return std::filesystem::current_path();
}

// Gives 0 on each return: after Esc, after a failed start of the interpreter and after the closing
// box.
int Install() {
  Terminal t;
  t.clear();
  Show(t, WelcomeBox());
  Show(t, PromptBox());
  std::optional<int> key;
  for (;;) {
    t.homeCursorHidden();
    key = t.pollKey();
    // Tests that a key is there, not its value: kSpecialKey is 0 and still ends the wait.
    if (key) break;
    // pollKey does not wait, so this pause of at most 100 ms keeps the loop from spinning; input
    // ends it early.
    t.awaitInput(100);
  }
  t.clear();
  // The end of input also arrives as Esc, so nothing is copied then.
  if (*key == kEscKey) return 0;

  Show(t, CopyingBox());
  const char* comspec = std::getenv("COMSPEC");
  const CommandPlace place{std::filesystem::current_path(), HomeDirectory()};
  // The interpreter needs cooked mode, and the cursor hidden by the key loop comes back.
  t.suspend();
  try {
    // An unset COMSPEC becomes the empty string, which selects the own command layer.
    RunInstallCommands(place, comspec ? comspec : "");
  } catch (const std::system_error& e) {
    t.resume();
    std::fprintf(stderr, "installer: %s\n", e.what());
    return 0;
  }
  t.resume();
  t.clear();
  Show(t, ClosingBox());
  return 0;
}

constexpr const char* kUsage = "usage: installer [--help | --version]";

constexpr const char* kHelp =
    "Started in the distribution folder of ZEBRI93, copies every file of that\n"
    "folder into ~/ZEBRI93, as the 1993 installer copied the disk into C:\\ZEBRI93\n"
    "(drive C: stands for the home directory); files of the same names are\n"
    "overwritten. Esc at the welcome box ends without copying. With COMSPEC set,\n"
    "the four command lines run through $COMSPEC /C.\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  // --help, --version, or a wrong argument (status 2: nothing is copied).
  if (argc > 1) return zebri::AnswerArguments(argc, argv, "installer", ZEBRI_VERSION, kUsage, kHelp);
  try {
    // An exception leaving Install destroys its Terminal first, so the message appears on a
    // restored terminal.
    return Install();
  } catch (const std::exception& e) { std::fprintf(stderr, "installer: %s\n", e.what()); }
  return 0;
}
