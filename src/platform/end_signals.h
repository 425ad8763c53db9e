// The signals that end the program, held back while a file is half written, and the printer's
// collected bytes that must still reach their file when one of them ends the program.
#pragma once

#include <signal.h>

#include <cstddef>

namespace zebri {

// Every signal whose default action ends the process (those that dump a core among them) and
// that can be caught, the real-time signals included (not the C library's own).
sigset_t EndSignals();

// The same without the faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL), which the failing instruction
// raises itself.
sigset_t EndSignalsButFaults();

// Holds back every end signal for the scope, in the calling thread; one that arrives meanwhile is
// delivered at the end of the scope. A fault sent from outside waits as well; for stretches that
// only make system calls and move their own bytes, where a real fault (which would end the
// program by its default action) cannot come.
class EndSignalsHeld {
 public:
  EndSignalsHeld();
  ~EndSignalsHeld();
  EndSignalsHeld(const EndSignalsHeld&) = delete;
  EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Bytes collected for the open file `fd` and not yet written to it (the printer's block). The
// collector names them again after every change; the bytes must stay where they are until the
// next call (fd -1 or size 0: none). Changing them otherwise happens under EndSignalsHeld.
void AnnounceCollectedBytes(int fd, const char* data, std::size_t size);

// Writes the announced bytes to their file, once: for a signal handler on the way out
// (async-signal-safe).
void WriteCollectedBytes();

// Runs `action` (async-signal-safe, at most eight of them, in the order added) when an end
// signal comes; the program then ends as the signal would have ended it. The first call takes
// every end signal for this handler. For the programs without a terminal of their own.
void AtEndSignal(void (*action)());

}  // namespace zebri
