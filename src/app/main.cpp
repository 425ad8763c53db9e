// ZEBRI93: the payroll calculator. Takes no arguments but --help and --version; works on the
// files of the current directory.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "app/program.h"
#include "platform/terminal_device.h"
#include "zebri_version.h"

namespace {

constexpr const char* kUsage = "usage: ZEBRI93 [--help | --version]";

constexpr const char* kHelp =
    "The payroll calculator of the tax year 1993: wage tax, church tax, social\n"
    "insurance, net wage and payout of a wage case, net to gross, income tax, and\n"
    "wage-tax and income-tax tables. A full-screen program for a UTF-8 terminal of\n"
    "at least 80 x 22 cells, driven by the keys. It works on the files of the\n"
    "current directory: Stamm.dat (the master data, needed), BEDIENUNG.DOC (the\n"
    "manual, menu entry 6), Direkt.dat (the direct insurance export) and LPT1.PRN\n"
    "(the printer: every printout is appended).\n"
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
      std::fprintf(stderr, "ZEBRI93: standard output: %s\n", std::strerror(n < 0 ? errno : EIO));
      return 1;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return Print("ZEBRI93 " ZEBRI_VERSION "\n");
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return Print(std::string(kUsage) + "\n" + kHelp);
  if (argc > 1) {
    const std::string what = argc > 2 ? "too many arguments" : "unknown argument '" + Shown(argv[1]) + "'";
    std::fprintf(stderr, "ZEBRI93: %s (%s)\n", what.c_str(), kUsage);
    return 2;
  }
  try {
    zebri::TerminalDevice terminal;
    zebri::Program program(terminal);
    return zebri::RunProgram(program);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ZEBRI93: %s\n", e.what());
    return 1;
  }
}
