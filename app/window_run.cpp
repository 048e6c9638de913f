#include "app/window_run.h"

#include "app/messages.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace wayfold {

struct TWindowRun::TShared {
    TShared(TPostToWindow post, std::chrono::milliseconds boxPatience, TRunWindowSide& window)
        : Post(std::move(post)), BoxPatience(boxPatience), Window(&window)
    {
    }

    const TPostToWindow Post;
    const std::chrono::milliseconds BoxPatience;
    // On the window's thread only: the window while the run lives. A task
    // that comes after the run is gone does nothing.
    TRunWindowSide* Window;

    std::atomic<TStopLevel> Stop{TStopLevel::None};

    std::mutex Mutex;
    std::condition_variable Answered;
    std::uint64_t Asked = 0; // the box the worker waits on; 0 while none
    std::optional<bool> Answer;
    std::optional<THintUpdate> Hint; // the latest, not yet shown
    bool HintPosted = false;

    // Posts `task`, tried again every 10 ms while it cannot be queued (a
    // full queue empties as the window's thread works), for `patience` at
    // most and never once the run is stopped at once; false when it was not.
    bool Deliver(const std::function<void()>& task, std::chrono::milliseconds patience)
    {
        const auto start = std::chrono::steady_clock::now();
        while (!Post(task)) {
            const auto waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            if (waited >= patience || Stop.load() == TStopLevel::Now)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
};

namespace {

using TShared = TWindowRun::TShared;

// The conversions' host on the worker: boxes and hints are posted to the
// window's thread, the stop read from the atomic the window sets.
class TWorkerHost final : public TApplicationHost {
public:
    explicit TWorkerHost(std::shared_ptr<TShared> shared) : shared_(std::move(shared)) {}

    void ShowMessage(std::string_view text) override { Ask(TBoxKind::Message, messages::kApplicationCaption, text); }
    bool ConfirmOkCancel(std::string_view caption, std::string_view text) override
    {
        return Ask(TBoxKind::Question, caption, text);
    }
    void ShowError(std::string_view message) override { Ask(TBoxKind::Error, messages::kApplicationCaption, message); }
    TStopLevel StopLevel() const override { return shared_->Stop.load(); }

    void ReportProgress(const TProgress& progress) override
    {
        const std::optional<int> percent = progress.PercentToShow();
        if (!percent || *percent == shownPercent_)
            return;
        shownPercent_ = *percent;
        PostHint({std::string(progress.File), percent});
    }

    void EndProgress() override
    {
        if (shownPercent_ < 0)
            return;
        shownPercent_ = -1;
        PostHint({});
    }

private:
    // Shows a box on the window's thread and waits for it to close, or for
    // a stop at once, which answers Cancel.
    bool Ask(TBoxKind kind, std::string_view caption, std::string_view text)
    {
        std::unique_lock lock(shared_->Mutex);
        if (StopsNow())
            return false;
        const std::uint64_t asked = ++lastAsked_;
        shared_->Asked = asked;
        shared_->Answer.reset();
        lock.unlock();
        // A box that cannot be shown is answered Cancel.
        const bool posted = shared_->Deliver(
            [shared = shared_, asked, kind, caption = std::string(caption), text = std::string(text)] {
                {
                    const std::lock_guard stillAsked(shared->Mutex);
                    if (!shared->Window || shared->Asked != asked)
                        return;
                }
                const bool answer = shared->Window->ShowRunBox(kind, caption, text);
                const std::lock_guard answered(shared->Mutex);
                if (shared->Asked == asked) {
                    shared->Answer = answer;
                    shared->Answered.notify_all();
                }
            },
            shared_->BoxPatience);
        lock.lock();
        if (!posted)
            shared_->Answer = false;
        shared_->Answered.wait(lock, [&] { return shared_->Answer || StopsNow(); });
        const bool answer = shared_->Answer.value_or(false);
        shared_->Asked = 0;
        return answer;
    }

    // The window shows the latest hint when it gets to it; hints that come
    // meanwhile take its place instead of queueing up.
    void PostHint(THintUpdate hint)
    {
        {
            const std::lock_guard lock(shared_->Mutex);
            shared_->Hint = std::move(hint);
            if (std::exchange(shared_->HintPosted, true))
                return;
        }
        // Not waited for: the next hint tries again.
        const bool posted = shared_->Deliver(
            [shared = shared_] {
                std::optional<THintUpdate> latest;
                {
                    const std::lock_guard lock(shared->Mutex);
                    latest = std::exchange(shared->Hint, std::nullopt);
                    shared->HintPosted = false;
                }
                if (latest && shared->Window)
                    shared->Window->ShowRunHint(*latest);
            },
            std::chrono::milliseconds(0));
        if (!posted) {
            const std::lock_guard lock(shared_->Mutex);
            shared_->HintPosted = false;
        }
    }

    std::shared_ptr<TShared> shared_;
    std::uint64_t lastAsked_ = 0;
    int shownPercent_ = -1; // none shown
};

} // namespace

TWindowRun::TWindowRun(std::vector<TInputFile> files, TConversionOptions options, TEnvironment environment,
                       TIntakeRules rules, TPostToWindow post, std::chrono::milliseconds boxPatience,
                       TRunWindowSide& window)
    : shared_(std::make_shared<TShared>(std::move(post), boxPatience, window))
{
    worker_ = std::make_unique<TWorkerThread>([shared = shared_, files = std::move(files), options,
                                               environment = std::move(environment), rules = std::move(rules)] {
        TWorkerHost host(shared);
        const TIntakeResult result = ConvertFiles(files, options, host, environment, rules);
        // Never lost while the window waits for it: a stop at once is
        // the only thing that ends the tries (the window then needs it
        // no more, or destroys the run itself).
        shared->Deliver(
            [shared, result] {
                if (shared->Window)
                    shared->Window->RunEnded(result);
            },
            std::chrono::milliseconds::max());
    });
}

TWindowRun::~TWindowRun()
{
    shared_->Window = nullptr;
    StopAndWait(std::chrono::milliseconds::max());
}

void TWindowRun::Stop(TStopLevel level)
{
    {
        const std::lock_guard lock(shared_->Mutex);
        if (level > shared_->Stop.load())
            shared_->Stop = level;
        shared_->Answered.notify_all();
    }
    if (level == TStopLevel::Now)
        worker_->CancelBlockingCall();
}

bool TWindowRun::StopAndWait(std::chrono::milliseconds limit)
{
    Stop(TStopLevel::Now);
    // The cancel misses a call the worker had not yet entered: asked again
    // every 100 ms until the worker has returned.
    constexpr std::chrono::milliseconds kCancelEvery{100};
    for (std::chrono::milliseconds waited{0}; !worker_->WaitFor(kCancelEvery); waited += kCancelEvery) {
        if (waited >= limit - kCancelEvery)
            return false;
        worker_->CancelBlockingCall();
    }
    return true;
}

} // namespace wayfold
