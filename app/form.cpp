#include "app/form.h"

#include "app/command_line.h"
#include "app/intake.h"
#include "app/messages.h"
#include "app/startup.h"

#include <algorithm>

namespace wayfold {

using TState = TFormLogic::TState;

void TFormLogic::Start(const std::vector<std::string>& commandLineArguments)
{
    switch (State()) {
    case TState::Idle:
        break;
    case TState::Begun:
    case TState::Running:
    case TState::Asking:
    case TState::AskingToClose:
    case TState::AskingEnded:
    case TState::AskingToCloseEnded:
    case TState::Finishing:
    case TState::Closing:
    case TState::ClosingStopped:
    case TState::Stopping:
    case TState::Closed:
        return; // the program starts once, before any other event
    }
    TOptions options = view_.CurrentOptions();
    settingsOnDisk_ = LoadSettingsAtStart(settings_, options, view_, environment_.FileNameCodePage);
    view_.SetOptions(options);
    if (!settingsOnDisk_.Readable || commandLineArguments.empty())
        return;
    view_.ShowBeforeBatch();
    BeginRun(CommandLineFiles(commandLineArguments), true);
    // From the message loop, once the window is shown; a close before then
    // converts nothing.
    const auto startBegun = [this] {
        if (auto* begun = std::get_if<TBegun>(&state_))
            StartWorker(std::move(begun->Plan), std::move(begun->Files));
        // Any other state: a close or a logout came first.
    };
    if (!view_.PostToWindow()(startBegun))
        startBegun(); // no room for the post: the batch starts before the window shows
}

void TFormLogic::ConvertDropped(const std::vector<std::string>& paths)
{
    switch (State()) {
    case TState::Idle:
        BeginRun({paths.begin(), paths.end()}, false);
        StartWorker(std::move(std::get<TBegun>(state_).Plan), std::move(std::get<TBegun>(state_).Files));
        return;
    case TState::Begun:
    case TState::Running:
    case TState::Asking:
    case TState::AskingEnded:
        std::visit(
            [&](auto& state) {
                if constexpr (requires { state.Plan; })
                    state.Plan.WaitingDrops.insert(state.Plan.WaitingDrops.end(), paths.begin(), paths.end());
            },
            state_);
        return;
    case TState::AskingToClose:
    case TState::AskingToCloseEnded:
    case TState::Finishing:
    case TState::Closing:
    case TState::ClosingStopped:
    case TState::Stopping:
    case TState::Closed:
        return;
    }
}

bool TFormLogic::Paste(const TClipboardFiles& clipboard)
{
    const std::vector<std::string> files = PastedFiles(clipboard);
    if (files.empty())
        return false;
    ConvertDropped(files);
    // True says only that the clipboard named files: while the window closes, ConvertDropped
    // ignores them.
    return true;
}

bool TFormLogic::Close()
{
    switch (State()) {
    case TState::Idle:
        return SaveAndClose(nullptr);
    case TState::Begun: // its worker not yet started
        view_.SetBusy(false);
        return SaveAndClose(nullptr);
    case TState::Running:
    case TState::Finishing: {
        TWorker worker = TakeWorker();
        worker->Stop(TStopLevel::Now);
        return SaveAndClose(std::move(worker));
    }
    case TState::Asking: {
        auto& asking = std::get<TAsking>(state_);
        asking.Worker->Stop(TStopLevel::AfterFile);
        asking.Plan.WaitingDrops.clear();
        state_ = TAskingToClose{std::move(asking.Plan), std::move(asking.Worker)};
        return false;
    }
    case TState::AskingEnded:
        state_ = TAskingToCloseEnded{};
        return false;
    case TState::AskingToClose:
    case TState::AskingToCloseEnded:
    case TState::Closing:
    case TState::ClosingStopped:
        return false;
    case TState::Stopping:
    case TState::Closed:
        return true; // closed already, or the session has ended
    }
    return false;
}

void TFormLogic::CloseTimerTicked()
{
    switch (State()) {
    case TState::Idle:
        view_.CloseWindow();
        return;
    case TState::Running:
        std::get<TRunning>(state_).Plan.After = TAfterRun::Close;
        return;
    case TState::Asking:
        std::get<TAsking>(state_).Plan.After = TAfterRun::Close;
        return;
    case TState::AskingEnded:
        std::get<TAskingEnded>(state_).Plan.After = TAfterRun::Close;
        return;
    case TState::Begun: // the timer follows a batch, never comes before one
    case TState::AskingToClose:
    case TState::AskingToCloseEnded:
    case TState::Finishing:
    case TState::Closing:
    case TState::ClosingStopped:
    case TState::Stopping:
    case TState::Closed:
        return;
    }
}

void TFormLogic::EndSession()
{
    switch (State()) {
    case TState::Begun: // no worker will end the busy state
    case TState::AskingEnded:
    case TState::AskingToCloseEnded:
        view_.SetBusy(false);
        break;
    case TState::Idle:
    case TState::Running:
    case TState::Asking:
    case TState::AskingToClose:
    case TState::Finishing:
    case TState::Closing:
    case TState::ClosingStopped:
        break;
    case TState::Stopping: // saved already; the stopped worker may still be there
        std::get<TStopping>(state_).Worker->StopAndWait(std::chrono::seconds(3));
        return;
    case TState::Closed:
        return;
    }
    // Any live worker, whatever the state (a close's error box may be open
    // over a stopped run), is given at most 3 s to let go of its file.
    if (TWorker worker = TakeWorker()) {
        worker->StopAndWait(std::chrono::seconds(3));
        state_ = TStopping{std::move(worker)};
    } else {
        state_ = TClosed{};
    }
    SaveQuietly();
}

void TFormLogic::SessionMayEnd()
{
    switch (State()) {
    case TState::Running:
    case TState::Asking:
    case TState::AskingToClose:
    case TState::AskingEnded:
    case TState::AskingToCloseEnded:
    case TState::Finishing:
        std::visit(
            [](auto& state) {
                if constexpr (requires { state.Plan; }) {
                    state.Plan.WaitingDrops.clear();
                    state.Plan.CommandLine = false; // a cancelled logout leaves the window open
                }
                if constexpr (requires { state.Worker; })
                    state.Worker->StopAndWait(std::chrono::seconds(3));
            },
            state_);
        break;
    case TState::Begun:
        EndRun(TAfterRun::Nothing);
        break;
    case TState::Idle:
    case TState::Closing:
    case TState::ClosingStopped:
        break;
    case TState::Stopping:
    case TState::Closed:
        return;
    }
    SaveQuietly();
}

void TFormLogic::Quit()
{
    switch (State()) {
    case TState::Begun: // no worker will end the busy state
    case TState::AskingEnded:
    case TState::AskingToCloseEnded:
        view_.SetBusy(false);
        state_ = TClosed{};
        return;
    case TState::Idle:
    case TState::Closing:
        state_ = TClosed{};
        return;
    case TState::Running:
    case TState::Asking:
    case TState::AskingToClose:
    case TState::Finishing:
    case TState::ClosingStopped: {
        TWorker worker = TakeWorker();
        worker->Stop(TStopLevel::Now);
        state_ = TStopping{std::move(worker)};
        return;
    }
    case TState::Stopping:
    case TState::Closed:
        return;
    }
}

bool TFormLogic::ShowRunBox(TBoxKind kind, std::string_view caption, std::string_view text)
{
    switch (State()) {
    case TState::Running: {
        auto& running = std::get<TRunning>(state_);
        state_ = TAsking{std::move(running.Plan), std::move(running.Worker)};
        break;
    }
    case TState::Finishing: {
        auto& finishing = std::get<TFinishing>(state_);
        state_ = TAskingToClose{std::move(finishing.Plan), std::move(finishing.Worker)};
        break;
    }
    case TState::Idle:
    case TState::Begun:
    case TState::Asking:
    case TState::AskingToClose:
    case TState::AskingEnded:
    case TState::AskingToCloseEnded:
    case TState::Closing:
    case TState::ClosingStopped:
    case TState::Stopping:
    case TState::Closed:
        return false; // no run, or it stops at once: nothing more is shown
    }
    bool answer = true;
    switch (kind) {
    case TBoxKind::Message:
        view_.ShowMessage(text);
        break;
    case TBoxKind::Question:
        answer = view_.ConfirmOkCancel(caption, text);
        break;
    case TBoxKind::Error:
        view_.ShowError(text);
        break;
    }
    // The box is answered: the run goes on, or its end, which came
    // meanwhile, is handled now; an event that ended the window moved on.
    switch (State()) {
    case TState::Asking: {
        auto& asking = std::get<TAsking>(state_);
        state_ = TRunning{std::move(asking.Plan), std::move(asking.Worker)};
        break;
    }
    case TState::AskingToClose: {
        auto& askingToClose = std::get<TAskingToClose>(state_);
        state_ = TFinishing{std::move(askingToClose.Plan), std::move(askingToClose.Worker)};
        break;
    }
    case TState::AskingEnded: {
        auto& ended = std::get<TAskingEnded>(state_);
        const TIntakeResult result = ended.Result;
        RunHasEnded(std::move(ended.Plan), result);
        break;
    }
    case TState::AskingToCloseEnded:
        EndRun(TAfterRun::Close);
        break;
    case TState::Idle:
    case TState::Begun:
    case TState::Running:
    case TState::Finishing:
    case TState::Closing:
    case TState::ClosingStopped:
    case TState::Stopping:
    case TState::Closed:
        break;
    }
    return answer;
}

void TFormLogic::ShowRunHint(const THintUpdate& hint)
{
    switch (State()) {
    case TState::Running:
    case TState::Asking:
    case TState::AskingToClose:
    case TState::Finishing:
        if (hint.Percent)
            view_.ShowHint(messages::ProgressHint(hint.File, *hint.Percent), hint.Percent);
        else
            view_.ShowHint(messages::kDropHint, std::nullopt);
        return;
    case TState::Idle:
    case TState::Begun:
    case TState::AskingEnded: // its worker has returned
    case TState::AskingToCloseEnded:
    case TState::Closing:
    case TState::ClosingStopped:
    case TState::Stopping:
    case TState::Closed:
        return;
    }
}

void TFormLogic::RunEnded(const TIntakeResult& result)
{
    switch (State()) {
    case TState::Running: {
        auto& running = std::get<TRunning>(state_);
        running.Worker.reset(); // it has returned, or is about to
        RunHasEnded(std::move(running.Plan), result);
        return;
    }
    case TState::Finishing:
        EndRun(TAfterRun::Close);
        return;
    case TState::ClosingStopped: // the stopped run's worker has let go
        state_ = TClosing{};
        view_.SetBusy(false);
        return;
    case TState::Stopping:
        state_ = TClosed{};
        view_.SetBusy(false);
        return;
    case TState::Asking: { // stopped at once while the box was open
        auto& asking = std::get<TAsking>(state_);
        asking.Worker.reset();
        state_ = TAskingEnded{std::move(asking.Plan), result};
        return;
    }
    case TState::AskingToClose:
        std::get<TAskingToClose>(state_).Worker.reset();
        state_ = TAskingToCloseEnded{};
        return;
    case TState::AskingEnded: // its worker has returned: no post comes after its end
    case TState::AskingToCloseEnded:
    case TState::Idle:
    case TState::Begun:
    case TState::Closing:
    case TState::Closed:
        return; // no worker: a late post of none changes nothing
    }
}

void TFormLogic::BeginRun(std::vector<TInputFile> files, bool commandLine)
{
    TRunPlan plan;
    plan.Options = view_.CurrentOptions().ForConversion();
    plan.CommandLine = commandLine;
    // The state is set before SetBusy, so that a view asking ShowsBusyCursor() from there gets the
    // new answer. EndRun keeps the same order.
    state_ = TBegun{std::move(plan), std::move(files)};
    view_.SetBusy(true);
}

void TFormLogic::StartWorker(TRunPlan plan, std::vector<TInputFile> files)
{
    // The run is built before the state changes: a Running state has its
    // worker from the start (what the worker posts runs later, from the
    // message loop).
    TWorker worker =
        std::make_unique<TWindowRun>(std::move(files), plan.Options, environment_, rules_, view_.PostToWindow(),
                                     view_.BoxPostPatience(), static_cast<TRunWindowSide&>(*this));
    state_ = TRunning{std::move(plan), std::move(worker)};
}

void TFormLogic::RunHasEnded(TRunPlan plan, const TIntakeResult& result)
{
    if (plan.CommandLine && result.Completed)
        plan.After = std::max(plan.After, TAfterRun::CloseTimer);
    plan.CommandLine = false;
    if (!plan.WaitingDrops.empty()) {
        std::vector<TInputFile> files = std::exchange(plan.WaitingDrops, {});
        StartWorker(std::move(plan), std::move(files));
        return;
    }
    EndRun(plan.After);
}

void TFormLogic::EndRun(TAfterRun after)
{
    // The returned worker is destroyed at the end of this statement, before the window shows
    // itself idle.
    TakeWorker();
    state_ = TIdle{};
    view_.SetBusy(false);
    switch (after) {
    case TAfterRun::Nothing:
        break;
    case TAfterRun::CloseTimer:
        view_.StartCloseTimer();
        break;
    case TAfterRun::Close:
        view_.CloseWindow();
        break;
    }
}

TFormLogic::TWorker TFormLogic::TakeWorker()
{
    return std::visit(
        [](auto& state) -> TWorker {
            if constexpr (requires { state.Worker; })
                return std::move(state.Worker);
            return nullptr;
        },
        state_);
}

void TFormLogic::SaveQuietly()
{
    // Errors go unshown: nobody is left to read them.
    class TUnshown : public TMessageBoxes {
    public:
        void ShowMessage(std::string_view) override {}
        bool ConfirmOkCancel(std::string_view, std::string_view) override { return false; }
        void ShowError(std::string_view) override {}
    } unshown;
    SaveSettingsAtClose(settings_, settingsOnDisk_, view_.CurrentOptions(), unshown, environment_.FileNameCodePage);
}

bool TFormLogic::SaveAndClose(TWorker stopped)
{
    if (stopped)
        state_ = TClosingStopped{std::move(stopped)};
    else
        state_ = TClosing{};
    // The state is already a closing one, so a second close that arrives while the settings are
    // written, or under their error box, gets false.
    view_.HideWindow();
    SaveSettingsAtClose(settings_, settingsOnDisk_, view_.CurrentOptions(), view_, environment_.FileNameCodePage);
    // Unless the session ended meanwhile (or a quit came), which moved on already.
    if (std::holds_alternative<TClosing>(state_))
        state_ = TClosed{};
    else if (auto* closing = std::get_if<TClosingStopped>(&state_))
        state_ = TStopping{std::move(closing->Worker)};
    // True even when saving failed: the error has been shown, and it does not keep the window
    // open.
    return true;
}

} // namespace wayfold
