#include "runtime/worker_thread_system.h"

#include <windows.h>

namespace wayfold::worker_system {

void Attach(TThreadHandle& thread)
{
    // A real handle of the worker (GetCurrentThread's is only a stand-in for "this thread").
    HANDLE handle = nullptr;
    if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &handle, THREAD_TERMINATE, FALSE,
                        0))
        thread.Value = handle;
}

void Detach(TThreadHandle& thread)
{
    if (thread.Value)
        CloseHandle(static_cast<HANDLE>(thread.Value));
    thread.Value = nullptr;
}

// The read, write or flush the worker waits in fails with
// ERROR_OPERATION_ABORTED; nothing happens when it waits in none.
void Cancel(const TThreadHandle& thread) noexcept
{
    if (thread.Value)
        CancelSynchronousIo(static_cast<HANDLE>(thread.Value));
}

} // namespace wayfold::worker_system
