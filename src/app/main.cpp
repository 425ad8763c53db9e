// ZEBRI93: the payroll calculator. Takes no arguments; works on the files of the current directory.
#include <cstdio>
#include <cstring>
#include <exception>

#include "app/program.h"
#include "platform/terminal_device.h"
#include "zebri_version.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("ZEBRI93 %s\n", ZEBRI_VERSION);
    return 0;
  }
  if (argc > 1) {
    std::fprintf(
        stderr,
        "usage: ZEBRI93 [--version]  (no other arguments; works on the files of the current directory)\n");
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
