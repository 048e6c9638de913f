// Ctrl+C and its kin during a run without a window: the first one asks the
// run to stop (the file being converted is abandoned, leaving nothing behind,
// and the files after it are not converted); a second one of the same kind
// ends the process at once, as it would have without us.
#pragma once

namespace wayfold {

// From now on: SIGINT and SIGTERM (POSIX); the console's Ctrl+C, Ctrl+Break
// and close (Windows, which sends a program that loads user32.dll no logoff
// or shutdown event), each of which also cuts short the read or write that
// the calling thread waits in (Windows; on POSIX a signal cuts short only a
// wait on a terminal or a pipe).
void CatchInterruptions();

// Whether one has arrived: a flag that the handler sets, cheap to ask often.
bool Interrupted();

// The exit status that shells expect of a program so interrupted: 128 plus
// the signal's number on POSIX (130 for Ctrl+C, 143 for SIGTERM), and
// STATUS_CONTROL_C_EXIT on Windows, as for a program that Ctrl+C ended.
int InterruptedExitStatus();

} // namespace wayfold
