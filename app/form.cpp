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

TFormLogic::TBusy::TBusy(TFormLogic& logic) : logic_(logic)
{
    if (logic_.busyDepth_++ == 0)
        logic_.view_.SetBusy(true);
}

TFormLogic::TBusy::~TBusy()
{
    if (--logic_.busyDepth_ == 0)
        logic_.view_.SetBusy(false);
}

void TFormLogic::Start(const std::vector<std::string>& commandLineArguments)
{
    TOptions options = view_.CurrentOptions();
    const bool settingsRead = LoadSettingsAtStart(settings_, options, view_);
    view_.SetOptions(options);
    if (!settingsRead || commandLineArguments.empty())
        return;
    const std::vector<std::string> paths = CommandLinePaths(commandLineArguments);
    view_.ProcessPendingMessages();
    TBusy busy(*this);
    if (ConvertFiles(paths, view_, environment_).Completed)
        view_.StartCloseTimer();
}

void TFormLogic::ConvertDropped(const std::vector<std::string>& paths)
{
    TBusy busy(*this);
    ConvertFiles(paths, view_, environment_);
}

bool TFormLogic::Close()
{
    if (closing_)
        return false;
    closing_ = true;
    SaveSettingsAtClose(settings_, view_.CurrentOptions(), view_);
    closing_ = false;
    return true;
}

} // namespace wayfold
