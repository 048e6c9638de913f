#include "app/form.h"

#include "app/command_line.h"
#include "app/intake.h"
#include "app/messages.h"
#include "app/startup.h"
#include "conversion/progress.h"

namespace wayfold {

void TFormView::ReportProgress(const TProgress& progress)
{
    if (progress.Seconds < kShowProgressAfterSeconds || progress.Total == 0)
        return;
    const int percent = static_cast<int>(progress.Done * 100 / progress.Total);
    if (showingProgress_ && percent == shownPercent_)
        return;
    showingProgress_ = true;
    shownPercent_ = percent;
    ShowHint(messages::ProgressHint(progress.File, percent), percent);
}

void TFormView::EndProgress()
{
    if (!showingProgress_)
        return;
    showingProgress_ = false;
    shownPercent_ = -1;
    ShowHint(messages::kDropHint, std::nullopt);
}

TFormLogic::TRun::TRun(TFormLogic& logic) : logic_(logic)
{
    logic_.converting_ = true;
    logic_.view_.SetBusy(true);
}

TFormLogic::TRun::~TRun()
{
    logic_.converting_ = false;
    logic_.waitingDrops_.clear();
    logic_.view_.SetBusy(false);
}

void TFormLogic::Start(const std::vector<std::string>& commandLineArguments)
{
    TOptions options = view_.CurrentOptions();
    const bool settingsRead = LoadSettingsAtStart(settings_, options, view_);
    view_.SetOptions(options);
    if (!settingsRead || commandLineArguments.empty())
        return;
    const std::vector<TInputFile> files = CommandLineFiles(commandLineArguments);
    view_.ShowBeforeBatch();
    view_.ProcessPendingMessages();
    TIntakeResult result;
    if (ConvertBatch(files, result) && result.Completed)
        view_.StartCloseTimer();
}

void TFormLogic::ConvertDropped(const std::vector<std::string>& paths)
{
    if (converting_) {
        waitingDrops_.insert(waitingDrops_.end(), paths.begin(), paths.end());
        return;
    }
    TIntakeResult result;
    ConvertBatch({paths.begin(), paths.end()}, result);
}

bool TFormLogic::ConvertBatch(const std::vector<TInputFile>& files, TIntakeResult& result)
{
    {
        const TRun run(*this);
        const auto closeAsked = [this] { return closeAsked_; };
        result = ConvertFiles(files, view_, environment_, closeAsked);
        while (!closeAsked_ && !waitingDrops_.empty()) {
            const std::vector<TInputFile> dropped = std::move(waitingDrops_);
            waitingDrops_.clear();
            ConvertFiles(dropped, view_, environment_, closeAsked);
        }
    }
    if (!closeAsked_)
        return true;
    closeAsked_ = false;
    view_.CloseWindow();
    return false;
}

bool TFormLogic::Close()
{
    if (converting_) {
        closeAsked_ = true;
        return false;
    }
    if (closing_)
        return false;
    closing_ = true;
    SaveSettingsAtClose(settings_, view_.CurrentOptions(), view_);
    closing_ = false;
    return true;
}

} // namespace wayfold
