// Running a command line through the command interpreter and waiting for it.
#pragma once

#include <string>

namespace zebri {

// Runs `interpreter -c commandLine` with the directory of the running program first in PATH and
// the installed distribution folder next, so that a helper script shipped beside the program or
// installed with it is found. Ctrl+C and Ctrl+\ go to the command while it runs, not to us.
// When `terminal` is the terminal we hold in the foreground, the command runs there as a job of
// its own (ended as a whole by EndRunningCommand; suspended, it suspends us with it). Returns
// the exit status (128 + the signal number when a signal ended it). Throws RunError when the
// interpreter cannot be started at all.
int RunCommandLine(const std::string& interpreter, const std::string& commandLine, int terminal = -1);

// Stops the command that RunCommandLine runs as a job of its own (SIGTSTP to its process group),
// for a stop from outside: its stop then stops us with it. False when none runs, or it is
// stopped already. Async-signal-safe.
bool StopRunningCommand();

// Ends the command that RunCommandLine runs as a job of its own, with everything it started
// (SIGTERM to its process group), and takes the terminal back. False when none runs. For a
// signal handler on the way out (async-signal-safe).
bool EndRunningCommand();

// Directory of the running executable, without a trailing slash; "" when unknown.
std::string ExecutableDirectory();

// The installed distribution folder as seen from the running program (bin/../share/zebri93);
// "" when there is none.
std::string InstalledShareDirectory();

// The search path with `dir` in front; `path` may be null (PATH unset).
std::string PathWithDirectory(const char* path, const std::string& dir);

}  // namespace zebri
