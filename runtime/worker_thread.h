// A thread that runs one task beside the window's thread, and whose waiting
// system call another thread can cut short. On Windows a synchronous read,
// write or flush of the worker then fails at once with ERROR_OPERATION_ABORTED
// (CancelSynchronousIo); POSIX has no such call for files, and the worker
// goes on when the call returns by itself.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace wayfold {

class TWorkerThread {
public:
    explicit TWorkerThread(std::function<void()> task);
    // Waits until the task has returned.
    ~TWorkerThread();
    TWorkerThread(const TWorkerThread&) = delete;
    TWorkerThread& operator=(const TWorkerThread&) = delete;

    // From any thread: cuts short the system call the worker waits in, if
    // any. A call the worker enters afterwards is not affected.
    void CancelBlockingCall() noexcept;

    // Waits at most `limit` for the task to return; true once it has.
    bool WaitFor(std::chrono::milliseconds limit);

private:
    struct TShared;
    std::shared_ptr<TShared> shared_;
    std::thread thread_;
};

} // namespace wayfold
