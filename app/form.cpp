#include "app/form.h"

#include "app/command_line.h"
#include "app/intake.h"
#include "app/messages.h"
#include "app/startup.h"

#include <algorithm>

namespace wayfold {

using TState = TFormLogic::TState;

TFormLogic::~TFormLogic() { run_.reset(); }

void TFormLogic::Start(const std::vector<std::string>& commandLineArguments)
{
    switch (state_) {
    case TState::Idle:
        break;
    case TState::Begun:
    case TState::Running:
    case TState::Asking:
    case TState::AskingToClose:
    case TState::Finishing:
    case TState::Closing:
    case TState::Closed:
    case TState::Ending:
        return; // the program starts once, before any other event
    }
    TOptions options = view_.CurrentOptions();
    settingsOnDisk_ = LoadSettingsAtStart(settings_, options, view_, environment_.FileNameCodePage);
    view_.SetOptions(options);
    if (!settingsOnDisk_.Readable || commandLineArguments.empty())
        return;
    view_.ShowBeforeBatch();
    BeginRun(CommandLineFiles(commandLineArguments));
    state_ = TState::Begun;
    commandLineRun_ = true;
    // From the message loop, once the window is shown; a close before then
    // converts nothing.
    view_.PostToWindow()([this] {
        switch (state_) {
        case TState::Begun:
            StartWorker();
            return;
        case TState::Idle: // a logout was asked before the message loop ran it
        case TState::Running:
        case TState::Asking:
        case TState::AskingToClose:
        case TState::Finishing:
        case TState::Closing:
        case TState::Closed:
        case TState::Ending:
            return;
        }
    });
}

void TFormLogic::ConvertDropped(const std::vector<std::string>& paths)
{
    switch (state_) {
    case TState::Idle:
        BeginRun({paths.begin(), paths.end()});
        StartWorker();
        return;
    case TState::Begun:
    case TState::Running:
    case TState::Asking:
        waitingDrops_.insert(waitingDrops_.end(), paths.begin(), paths.end());
        return;
    case TState::AskingToClose:
    case TState::Finishing:
    case TState::Closing:
    case TState::Closed:
    case TState::Ending:
        return;
    }
}

bool TFormLogic::Paste(const TClipboardFiles& clipboard)
{
    const std::vector<std::string> files = PastedFiles(clipboard);
    if (files.empty())
        return false;
    ConvertDropped(files);
    return true;
}

bool TFormLogic::Close()
{
    switch (state_) {
    case TState::Idle:
        return SaveAndClose();
    case TState::Begun:
        EndRun();
        return SaveAndClose();
    case TState::Running:
    case TState::Finishing:
        waitingDrops_.clear();
        run_->Stop(TStopLevel::Now);
        return SaveAndClose();
    case TState::Asking:
        state_ = TState::AskingToClose;
        waitingDrops_.clear();
        run_->Stop(TStopLevel::AfterFile);
        return false;
    case TState::AskingToClose:
    case TState::Closing:
        return false;
    case TState::Closed:
        return true; // closed already
    case TState::Ending:
        SaveQuietly(); // the session's end saved them; a close after it too
        return true;
    }
    return false;
}

void TFormLogic::CloseTimerTicked()
{
    switch (state_) {
    case TState::Idle:
        view_.CloseWindow();
        return;
    case TState::Running:
    case TState::Asking:
        afterRun_ = TAfterRun::Close;
        return;
    case TState::Begun: // the timer follows a batch, never comes before one
    case TState::AskingToClose:
    case TState::Finishing:
    case TState::Closing:
    case TState::Closed:
    case TState::Ending:
        return;
    }
}

void TFormLogic::EndSession()
{
    switch (state_) {
    case TState::Begun:
        EndRun();
        break;
    case TState::Idle:
    case TState::Running:
    case TState::Asking:
    case TState::AskingToClose:
    case TState::Finishing:
    case TState::Closing:
    case TState::Closed:
        break;
    case TState::Ending: // saved already; a stopped worker may still be there
        if (run_)
            run_->StopAndWait(std::chrono::seconds(3));
        return;
    }
    state_ = TState::Ending;
    runFiles_.clear();
    // Any live worker, whatever the state (a close's error box may be open
    // over a stopped run), is given at most 3 s to let go of its file.
    if (run_)
        run_->StopAndWait(std::chrono::seconds(3));
    SaveQuietly();
}

void TFormLogic::SessionMayEnd()
{
    switch (state_) {
    case TState::Running:
    case TState::Asking:
    case TState::AskingToClose:
    case TState::Finishing:
        waitingDrops_.clear();
        commandLineRun_ = false; // a cancelled logout leaves the window open
        run_->StopAndWait(std::chrono::seconds(3));
        break;
    case TState::Begun:
        EndRun();
        state_ = TState::Idle;
        break;
    case TState::Idle:
    case TState::Closing:
        break;
    case TState::Closed:
    case TState::Ending:
        return;
    }
    SaveQuietly();
}

void TFormLogic::Quit()
{
    switch (state_) {
    case TState::Running:
    case TState::Asking:
    case TState::AskingToClose:
    case TState::Finishing:
    case TState::Closing: // a stopped run's worker may still be there
    case TState::Ending:
        if (run_)
            run_->Stop(TStopLevel::Now);
        break;
    case TState::Begun:
        EndRun();
        break;
    case TState::Idle:
    case TState::Closed:
        break;
    }
    state_ = TState::Ending;
}

bool TFormLogic::ShowRunBox(TBoxKind kind, std::string_view caption, std::string_view text)
{
    switch (state_) {
    case TState::Running:
        state_ = TState::Asking;
        break;
    case TState::Finishing:
        state_ = TState::AskingToClose;
        break;
    case TState::Idle:
    case TState::Begun:
    case TState::Asking:
    case TState::AskingToClose:
    case TState::Closing:
    case TState::Closed:
    case TState::Ending:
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
    if (state_ == TState::Asking)
        state_ = TState::Running;
    else if (state_ == TState::AskingToClose)
        state_ = TState::Finishing;
    if (endedDuringBox_)
        RunEnded(*std::exchange(endedDuringBox_, std::nullopt));
    return answer;
}

void TFormLogic::ShowRunHint(const THintUpdate& hint)
{
    switch (state_) {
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
    case TState::Closing:
    case TState::Closed:
    case TState::Ending:
        return;
    }
}

void TFormLogic::RunEnded(const TIntakeResult& result)
{
    if (commandLineRun_ && result.Completed)
        afterRun_ = std::max(afterRun_, TAfterRun::CloseTimer);
    commandLineRun_ = false;
    switch (state_) {
    case TState::Running:
        if (!waitingDrops_.empty()) {
            run_.reset();
            runFiles_ = std::exchange(waitingDrops_, {});
            StartWorker();
            return;
        }
        EndRun();
        state_ = TState::Idle;
        switch (std::exchange(afterRun_, TAfterRun::Nothing)) {
        case TAfterRun::Nothing:
            break;
        case TAfterRun::CloseTimer:
            view_.StartCloseTimer();
            break;
        case TAfterRun::Close:
            view_.CloseWindow();
            break;
        }
        return;
    case TState::Finishing:
        EndRun();
        state_ = TState::Idle;
        view_.CloseWindow();
        return;
    case TState::Closing:
    case TState::Ending:
        if (run_) // the stopped run's worker has let go; a late post of none changes nothing
            EndRun();
        return;
    case TState::Asking:
    case TState::AskingToClose:
        endedDuringBox_ = result; // stopped at once while the box was open
        return;
    case TState::Idle:
    case TState::Begun:
    case TState::Closed:
        return; // no worker
    }
}

void TFormLogic::BeginRun(std::vector<TInputFile> files)
{
    runOptions_ = view_.CurrentOptions().ForConversion();
    runFiles_ = std::move(files);
    afterRun_ = TAfterRun::Nothing;
    view_.SetBusy(true);
}

void TFormLogic::StartWorker()
{
    state_ = TState::Running;
    run_ = std::make_unique<TWindowRun>(std::exchange(runFiles_, {}), runOptions_, environment_, view_.PostToWindow(),
                                        static_cast<TRunWindowSide&>(*this));
}

void TFormLogic::EndRun()
{
    run_.reset();
    runFiles_.clear();
    waitingDrops_.clear();
    commandLineRun_ = false;
    view_.SetBusy(false);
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

bool TFormLogic::SaveAndClose()
{
    state_ = TState::Closing;
    view_.HideWindow();
    SaveSettingsAtClose(settings_, settingsOnDisk_, view_.CurrentOptions(), view_, environment_.FileNameCodePage);
    if (state_ == TState::Closing) // not ended meanwhile
        state_ = run_ ? TState::Ending : TState::Closed;
    return true;
}

} // namespace wayfold
