#include "runtime/interruption.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace wayfold {
namespace {

// Every signal whose default ends the program, but those that tell of a
// fault in it (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP), and
// SIGXFSZ, which is ignored instead; SIGKILL cannot be caught. The
// real-time ones, from SIGRTMIN (past those the C library keeps for itself)
// to SIGRTMAX, come on top.
constexpr int kCaught[] = {
    SIGINT,    SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGSYS,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

volatile std::sig_atomic_t caught = 0;             // the first signal's number, 0 while none came
volatile std::sig_atomic_t notifier[2] = {-1, -1}; // the self-pipe an event loop watches

extern "C" void NoteInterruption(int signal)
{
    const int savedErrno = errno;
    if (caught == signal) {
        // A broken pipe repeats whenever a message is written to it: only
        // a person asks again, because the run did not stop soon enough.
        if (signal != SIGPIPE) {
            std::signal(signal, SIG_DFL);
            std::raise(signal);
        }
        errno = savedErrno;
        return;
    }
    if (caught == 0) {
        caught = signal;
        if (notifier[1] >= 0) {
            const char byte = 1;
            [[maybe_unused]] const auto written = ::write(notifier[1], &byte, 1);
        }
    }
    errno = savedErrno;
}

} // namespace

void CatchInterruptions()
{
    // Without SA_RESTART: a question waiting on the terminal is answered
    // Cancel at once, rather than waiting on after the Ctrl+C.
    struct sigaction action {};
    action.sa_handler = NoteInterruption;
    sigemptyset(&action.sa_mask);
    const auto catchSignal = [&action](int signal) {
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            return;
        sigaction(signal, &action, nullptr);
    };
    for (const int signal : kCaught)
        catchSignal(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        catchSignal(signal);
    // A file grown past the size limit (ulimit -f) ended the program and
    // left its temporary file; ignored, the write fails with EFBIG, and the
    // run reports it as the write error it is.
    std::signal(SIGXFSZ, SIG_IGN);
}

bool Interrupted() { return caught != 0; }

// Made when an event loop first asks for it (the headless batch asks the
// flag instead); a signal that came before is told at once.
int InterruptionNotifier()
{
    if (notifier[0] < 0) {
        int ends[2];
        if (::pipe(ends) != 0)
            return -1;
        for (const int end : ends) {
            ::fcntl(end, F_SETFD, FD_CLOEXEC);
            ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
        }
        notifier[0] = ends[0];
        notifier[1] = ends[1];
        if (caught != 0) {
            const char byte = 1;
            [[maybe_unused]] const auto written = ::write(notifier[1], &byte, 1);
        }
    }
    return notifier[0];
}

int EndAsInterrupted()
{
    const int signal = caught;
    if (signal == 0)
        return 0;
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    return 128 + signal;
}

} // namespace wayfold
