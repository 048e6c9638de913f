// Ctrl+C and its kin during a run: the first one asks the run to stop (the
// file being converted is abandoned, leaving nothing behind, and the files
// after it are not converted); a second one of the same kind from the user
// ends the process at once, as it would have without us. Once the run has
// cleaned up, the program ends as the interruption would have ended it, so
// that a calling shell's loop stops too.
#pragma once

namespace wayfold {

// From now on: on POSIX every signal whose default ends the program and that
// tells it to go (SIGINT, SIGTERM, SIGHUP when the terminal closes, SIGQUIT,
// SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, the limits' SIGXCPU, the timers',
// SIGIO, SIGPWR, SIGSYS, the real-time ones), SIGXFSZ ignored so that a
// write past `ulimit -f` fails as a write; on Windows the console's Ctrl+C,
// Ctrl+Break and close (Windows sends a program that loads user32.dll no
// logoff or shutdown event), each of which also cuts short the read or write
// that the calling thread waits in (on POSIX a signal cuts short only a wait
// on a terminal or a pipe). A signal that was ignored when the program
// started stays ignored: whoever started it asked for that.
void CatchInterruptions();

// Whether one has arrived: a flag that the handler sets, cheap to ask often.
bool Interrupted();

// A descriptor that becomes readable when one arrives (also one that came
// before it was asked for), for an event loop to watch (POSIX); -1 where
// there is none (Windows).
int InterruptionNotifier();

// Ends the program as the interruption would have: on POSIX the signal's
// handler is reset to the default and the signal raised again, so that the
// parent sees a death by that signal (a shell's loop then stops; 128 plus
// its number should the signal be blocked). On Windows it returns
// STATUS_CONTROL_C_EXIT, the status of a program that Ctrl+C ended, for the
// caller to exit with. Only after an interruption.
int EndAsInterrupted();

} // namespace wayfold
