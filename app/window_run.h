// A window's run of conversions on a worker thread of its own, so that the
// window's thread handles its messages all through it, however long a read,
// a flush or a rename waits. The worker is given everything as values (the
// files, the options, the environment) and shares only what is here with the
// window: an atomic stop, the answer of the box it waits on, the latest
// progress. What it has to show goes up as tasks posted to the window's
// thread; the worker touches nothing of the window.
//
// The threads a window's program starts: the window's own (the messages, the
// form logic, the settings); one worker per run (the conversions, their
// files); and, on Linux, two helpers of the worker's while an output larger
// than a block is written. One writes the output's full blocks while the
// worker fills the next (runtime/output_file): it owns the block it is given
// and the file's descriptor until it has written it, hands back the first
// error, and the worker waits for it before it touches the file, and joins it
// before the commit or when the output is dropped. The other flushes what is
// written so far (runtime/output_file_posix): it touches only that file's
// descriptor and an atomic flag, and is joined before the commit. Code pages
// are shared by copies, and guard their converters (runtime/code_page_posix).
#pragma once

#include "app/intake.h"
#include "conversion/input_file.h"
#include "conversion/options.h"
#include "runtime/environment.h"
#include "runtime/worker_thread.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold {

// Runs `task` on the window's thread from its message loop, some time after
// the call has returned; callable from any thread. A task still queued when
// the window is gone is destroyed, not run. False when it could not be
// queued (Windows: a queue full of 10,000 messages, or no window): the task
// is dropped, and the caller may try again.
using TPostToWindow = std::function<bool(std::function<void()> task)>;

// How long a box's post is tried again while the window refuses it (a full
// queue) before the box counts as answered Cancel.
inline constexpr std::chrono::milliseconds kBoxPostPatience{5000};

// The run's boxes, as the intake asks for them.
enum class TBoxKind { Message, Question, Error };

// The hint during a run: a long conversion's file and percentage, or (no
// percentage) the drop hint again.
struct THintUpdate {
    std::string File;
    std::optional<int> Percent;
};

// What the window does for a run, on the window's thread.
class TRunWindowSide {
public:
    virtual ~TRunWindowSide() = default;
    // Shows one of the run's boxes while the worker waits for it; the answer
    // of a question, true for the others.
    virtual bool ShowRunBox(TBoxKind kind, std::string_view caption, std::string_view text) = 0;
    virtual void ShowRunHint(const THintUpdate& hint) = 0;
    // The worker has returned, or is about to.
    virtual void RunEnded(const TIntakeResult& result) = 0;
};

class TWindowRun {
public:
    // Starts converting `files` on a worker thread at once, where `rules`
    // allow; a box's post is tried for `boxPatience`.
    TWindowRun(std::vector<TInputFile> files, TConversionOptions options, TEnvironment environment, TIntakeRules rules,
               TPostToWindow post, std::chrono::milliseconds boxPatience, TRunWindowSide& window);
    // Stops the worker at once and waits until it has let go of its file.
    ~TWindowRun();
    TWindowRun(const TWindowRun&) = delete;
    TWindowRun& operator=(const TWindowRun&) = delete;

    // Asks the worker to stop; a stop never goes back to a weaker one. At
    // once also releases the box the worker waits on (as Cancel) and cuts
    // short the system call it waits in, where the system can.
    void Stop(TStopLevel level);

    // Stops the worker at once and waits at most `limit` for it to return,
    // cutting short every waiting call it enters meanwhile (every 100 ms);
    // true once it has returned.
    bool StopAndWait(std::chrono::milliseconds limit);

    // What the worker and the window's thread share.
    struct TShared;

private:
    std::shared_ptr<TShared> shared_;
    std::unique_ptr<TWorkerThread> worker_;
};

} // namespace wayfold
