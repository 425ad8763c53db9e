// The arguments of a program that takes none but --help and --version: answered here, with the
// status the program ends with. Header only, so that the installer links nothing of the calculator.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace zebri {

// An argument as it may be shown on a terminal: control bytes as \xNN.
inline std::string ShownArgument(std::string_view argument) {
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
// is the status 1.
inline int PrintToStandardOutput(const char* program, const std::string& text) {
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::fprintf(stderr, "%s: standard output: %s\n", program, std::strerror(n < 0 ? errno : EIO));
      return 1;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// argc > 1: --version, --help (usage line and help text), else the message and status 2.
inline int AnswerArguments(int argc, char** argv, const char* program, const char* version, const char* usage,
                           const char* help) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
    return PrintToStandardOutput(program, std::string(program) + " " + version + "\n");
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0)
    return PrintToStandardOutput(program, std::string(usage) + "\n" + help);
  const std::string what =
      argc > 2 ? "too many arguments" : "unknown argument '" + ShownArgument(argv[1]) + "'";
  std::fprintf(stderr, "%s: %s (%s)\n", program, what.c_str(), usage);
  return 2;
}

}  // namespace zebri
