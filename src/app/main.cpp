// ZEBRI93: the payroll calculator. Takes no arguments; works on the files of the current directory.
#include <cstdio>
#include <exception>

#include "app/program.h"
#include "platform/terminal_device.h"

int main() {
  try {
    zebri::TerminalDevice terminal;
    zebri::Program program(terminal);
    return zebri::RunProgram(program);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ZEBRI93: %s\n", e.what());
    return 1;
  }
}
