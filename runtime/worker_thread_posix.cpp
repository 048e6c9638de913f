#include "runtime/worker_thread_system.h"

namespace wayfold::worker_system {

// POSIX cannot cut a file's read, write or fsync short: a signal ends only
// the waits of slow devices, and would fall on whatever the worker does.
void Attach(TThreadHandle&) {}
void Detach(TThreadHandle&) {}
void Cancel(const TThreadHandle&) noexcept {}

} // namespace wayfold::worker_system
