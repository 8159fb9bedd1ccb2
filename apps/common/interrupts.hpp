// SIGINT and SIGTERM as requests to stop: the handlers only note the signal,
// the analyses stop at their next progress check, the front end cleans up
// and exits with 128 + the signal's number.
#pragma once
#include <functional>

namespace common {

// Installs the handlers (reads and writes under way go on; the analyses and
// the loops over inputs ask interruptSignal()), and ignores SIGXFSZ, so that
// a file growing past the process's limit fails its write with a message
// instead of ending the program.
void watchInterrupts();

// The signal that asked to stop, 0 while none did.
int interruptSignal();

// "SIGINT" or "SIGTERM".
const char* signalName(int signal);

// 130 for SIGINT, 143 for SIGTERM.
inline int interruptedStatus(int signal) { return 128 + signal; }

// A progress callback that stops the analysis once a signal came, and
// otherwise passes the share done on to `next` (when there is one).
std::function<bool(double)> stoppingOnInterrupt(std::function<bool(double)> next);

}  // namespace common
