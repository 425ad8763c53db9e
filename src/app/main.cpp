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
#include "platform/program_arguments.h"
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

}  // namespace

int main(int argc, char** argv) {
  // Any argument, known or not, is answered here, before a terminal is opened.
  if (argc > 1) return zebri::AnswerArguments(argc, argv, "ZEBRI93", ZEBRI_VERSION, kUsage, kHelp);
  try {
    // Declared before the program, which is built on it, so that it is destroyed after the
    // program.
    zebri::TerminalDevice terminal;
    zebri::Program program(terminal);
    return zebri::RunProgram(program);
  } catch (const std::exception& e) {
    // Leaving the try block has already destroyed the program and the terminal object, so this
    // line is written after their destructors have run. Only types derived from std::exception end
    // here; the Jumps of navigation are caught inside RunProgram.
    std::fprintf(stderr, "ZEBRI93: %s\n", e.what());
    return 1;
  }
}
