#include "runtime/interruption.h"

#include <windows.h>

#include <atomic>

namespace wayfold {
namespace {

std::atomic<DWORD> caught{0};              // the event's number plus one, 0 while none came
HANDLE mainThread = nullptr;               // whose waiting call a stop cuts short
constexpr DWORD kGraceMilliseconds = 4000; // Windows ends a closing console's process after 5 s

BOOL WINAPI NoteInterruption(DWORD event)
{
    DWORD none = 0;
    if (!caught.compare_exchange_strong(none, event + 1) && event <= CTRL_BREAK_EVENT)
        return FALSE; // asked again: the default handler ends the process
    // A read of a slow share or of a cloud file that is not yet downloaded
    // would keep the run waiting: it fails at once (ERROR_OPERATION_ABORTED),
    // and the run stops.
    if (mainThread)
        CancelSynchronousIo(mainThread);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)
        return TRUE;
    // The console's close: the process ends when this returns, so it waits
    // for the run to stop and the program to exit by itself. A console
    // program that loads user32.dll, as this one does through shell32.dll,
    // is never sent the logoff or shutdown events: then the process is
    // simply ended, and the temporary output's delete mark removes it.
    Sleep(kGraceMilliseconds);
    return TRUE;
}

} // namespace

void CatchInterruptions()
{
    // A real handle of this thread, for the handler's thread to name it.
    if (!mainThread)
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &mainThread, THREAD_TERMINATE,
                        FALSE, 0);
    SetConsoleCtrlHandler(NoteInterruption, TRUE);
}

bool Interrupted() { return caught.load(std::memory_order_relaxed) != 0; }

int InterruptionNotifier() { return -1; }

int EndAsInterrupted() { return Interrupted() ? static_cast<int>(STATUS_CONTROL_C_EXIT) : 0; }

} // namespace wayfold
