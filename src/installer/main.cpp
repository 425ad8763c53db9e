// The installer: the welcome box, a key, then the copy into C:\ZEBRI93 and the closing box.
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "installer/boxes.h"
#include "installer/commands.h"
#include "installer/terminal.h"

namespace {

using namespace zebri::installer;

void Show(Terminal& t, const Box& box) {
  for (const std::string& row : box) t.writeLine(row);
}

std::filesystem::path HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return std::filesystem::current_path();
}

int Install() {
  Terminal t;
  t.clear();
  Show(t, WelcomeBox());
  Show(t, PromptBox());
  std::optional<int> key;
  for (;;) {
    t.homeCursorHidden();
    key = t.pollKey();
    if (key) break;
    t.awaitInput(100);
  }
  t.clear();
  if (*key == kEscKey) return 0;

  Show(t, CopyingBox());
  const char* comspec = std::getenv("COMSPEC");
  const CommandPlace place{std::filesystem::current_path(), HomeDirectory()};
  t.suspend();
  try {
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

}  // namespace

int main() {
  try {
    return Install();
  } catch (const std::exception& e) { std::fprintf(stderr, "installer: %s\n", e.what()); }
  return 0;
}
