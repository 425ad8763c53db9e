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
#include "zebri_version.h"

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

constexpr const char* kUsage = "usage: installer [--help | --version]";

constexpr const char* kHelp =
    "Started in the distribution folder of ZEBRI93, copies every file of that\n"
    "folder into ~/ZEBRI93, as the 1993 installer copied the disk into C:\\ZEBRI93\n"
    "(drive C: stands for the home directory); files of the same names are\n"
    "overwritten. Esc at the welcome box ends without copying. With COMSPEC set,\n"
    "the four command lines run through $COMSPEC /C.\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n";

// An argument as it may be shown on a terminal: control bytes as \xNN.
std::string Shown(std::string_view argument) {
  std::string shown;
  for (const char c : argument) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      shown += hex;
    } else {
      shown += c;
    }
  }
  return shown;
}

// Writes the text to standard output; a failure (a full disk, a closed pipe) is reported and
// is the exit status 1.
int Print(const std::string& text) {
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::fprintf(stderr, "installer: standard output: %s\n", std::strerror(n < 0 ? errno : EIO));
      return 1;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// --help, --version, or a wrong argument (status 2: nothing is copied).
int Arguments(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return Print("installer " ZEBRI_VERSION "\n");
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return Print(std::string(kUsage) + "\n" + kHelp);
  const std::string what = argc > 2 ? "too many arguments" : "unknown argument '" + Shown(argv[1]) + "'";
  std::fprintf(stderr, "installer: %s (%s)\n", what.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return Arguments(argc, argv);
  try {
    return Install();
  } catch (const std::exception& e) { std::fprintf(stderr, "installer: %s\n", e.what()); }
  return 0;
}
