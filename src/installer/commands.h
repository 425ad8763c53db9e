// The installer's copy steps: the four command lines, run through the command interpreter
// named by COMSPEC, or, without one, through a small command layer of our own that knows
// exactly these commands, with drive C: standing for the user's home directory.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace zebri::installer {

// The command lines, in the order run; passed on unchanged.
inline constexpr std::array<std::string_view, 4> kInstallCommands = {
    "IF NOT EXIST c:\\zebri93\\*.* MD c:\\zebri93",
    "COPY *.* c:\\zebri93 >nul",
    "c:",
    "cd\\zebri93",
};

// Where the commands run: the current directory (the distribution) and the directory that
// drive C: stands for.
struct CommandPlace {
  std::filesystem::path current;
  std::filesystem::path home;
};

// Runs one command line and waits for it; its outcome is not examined. With a non-empty
// comspec, runs "comspec /C line" in place.current; otherwise through the own command layer.
// Throws std::system_error when the interpreter cannot be started.
void RunCommandLine(std::string_view line, const CommandPlace& place, const std::string& comspec);

// The four command lines, one after the other, each in an interpreter of its own.
void RunInstallCommands(const CommandPlace& place, const std::string& comspec);

// DOS name matching, case-insensitive: '*' any run of characters, '?' one character, and
// "*.*" every name.
bool NameMatches(std::string_view pattern, std::string_view name);

}  // namespace zebri::installer
