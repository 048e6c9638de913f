/*
 * Runs one task on its own thread while other threads wait for its end or cut short its blocking
 * system call. One mutex guards the handle and the end flag. The worker detaches and sets Finished
 * in one locked step, so a cancel never uses a detached handle.
 */
#include "runtime/worker_thread.h"

#include "runtime/worker_thread_system.h"

#include <condition_variable>
#include <mutex>

namespace wayfold {

struct TWorkerThread::TShared {
    std::mutex Mutex;
    std::condition_variable Ended;
    bool Finished = false;
    worker_system::TThreadHandle System; // while the task runs
};

TWorkerThread::TWorkerThread(std::function<void()> task) : shared_(std::make_shared<TShared>())
{
    thread_ = std::thread([shared = shared_, task = std::move(task)] {
        {
            const std::lock_guard lock(shared->Mutex);
            worker_system::Attach(shared->System);
        }
        // Runs unlocked, or a cancel would block until the task had ended.
        task();
        const std::lock_guard lock(shared->Mutex);
        worker_system::Detach(shared->System);
        shared->Finished = true;
        shared->Ended.notify_all();
    });
}

TWorkerThread::~TWorkerThread()
{
    if (thread_.joinable())
        thread_.join();
}

void TWorkerThread::CancelBlockingCall() noexcept
{
    const std::lock_guard lock(shared_->Mutex);
    if (!shared_->Finished)
        worker_system::Cancel(shared_->System);
}

bool TWorkerThread::WaitFor(std::chrono::milliseconds limit)
{
    std::unique_lock lock(shared_->Mutex);
    // The flag decides, not the notification, so a task that ended earlier gives true at once.
    return shared_->Ended.wait_for(lock, limit, [&] { return shared_->Finished; });
}

} // namespace wayfold
