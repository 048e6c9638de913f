#include "runtime/interruption.h"

#include <csignal>
#include <initializer_list>

namespace wayfold {
namespace {

volatile std::sig_atomic_t caught = 0; // the signal's number, 0 while none came

extern "C" void NoteInterruption(int signal)
{
    if (caught == signal) {
        // Asked again: the run did not stop soon enough for the user.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    caught = signal;
}

} // namespace

void CatchInterruptions()
{
    // Without SA_RESTART: a question waiting on the terminal is answered
    // Cancel at once, rather than waiting on after the Ctrl+C.
    struct sigaction action {};
    action.sa_handler = NoteInterruption;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM}) {
        // A signal ignored at the start stays so (a background job of a
        // script, nohup): whoever started us asked for that.
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

bool Interrupted() { return caught != 0; }

int InterruptedExitStatus() { return caught != 0 ? 128 + caught : 0; }

} // namespace wayfold
