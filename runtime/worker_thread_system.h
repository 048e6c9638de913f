// The system calls beneath TWorkerThread, one implementation per platform
// (worker_thread_<platform>.cpp); TWorkerThread calls them under its lock.
#pragma once

namespace wayfold::worker_system {

// What the system needs to reach the worker's waiting call: its own thread
// handle on Windows, nothing on POSIX.
struct TThreadHandle {
    void* Value = nullptr;
};

// On the worker, before its task and after it.
void Attach(TThreadHandle& thread);
void Detach(TThreadHandle& thread);
// From another thread, between the two.
void Cancel(const TThreadHandle& thread) noexcept;

} // namespace wayfold::worker_system
