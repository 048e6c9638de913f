#include "app/form.h"

#include "app/command_line.h"
#include "app/intake.h"
#include "app/messages.h"
#include "app/startup.h"

namespace wayfold {

template <typename Show>
auto TFormLogic::TRunHost::InBox(Show show)
{
    logic_.boxOpen_ = true;
    struct TClosed {
        bool& open;
        ~TClosed() { open = false; }
    } closed{logic_.boxOpen_};
    return show();
}

void TFormLogic::TRunHost::ShowMessage(std::string_view text)
{
    InBox([&] { logic_.view_.ShowMessage(text); });
}

bool TFormLogic::TRunHost::ConfirmOkCancel(std::string_view caption, std::string_view text)
{
    return InBox([&] { return logic_.view_.ConfirmOkCancel(caption, text); });
}

void TFormLogic::TRunHost::ShowError(std::string_view message)
{
    InBox([&] { logic_.view_.ShowError(message); });
}

void TFormLogic::TRunHost::ReportProgress(const TProgress& progress)
{
    // The window answers all through the run, whether the hint changes or not.
    logic_.view_.ProcessPendingMessages();
    const std::optional<int> shown = progress.PercentToShow();
    if (!shown || logic_.stopAsked_ || (showingProgress_ && *shown == shownPercent_))
        return;
    const int percent = *shown;
    showingProgress_ = true;
    shownPercent_ = percent;
    logic_.view_.ShowHint(messages::ProgressHint(progress.File, percent), percent);
}

void TFormLogic::TRunHost::EndProgress()
{
    if (!showingProgress_)
        return;
    showingProgress_ = false;
    shownPercent_ = -1;
    logic_.view_.ShowHint(messages::kDropHint, std::nullopt);
}

TFormLogic::TRun::TRun(TFormLogic& logic) : logic_(logic)
{
    logic_.converting_ = true;
    logic_.view_.SetBusy(true);
}

TFormLogic::TRun::~TRun()
{
    logic_.converting_ = false;
    logic_.stopAsked_ = false;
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
        TRunHost host(*this);
        const auto closeAsked = [this] { return closeAsked_; };
        result = ConvertFiles(files, host, environment_, closeAsked);
        while (!closeAsked_ && !waitingDrops_.empty()) {
            const std::vector<TInputFile> dropped = std::move(waitingDrops_);
            waitingDrops_.clear();
            ConvertFiles(dropped, host, environment_, closeAsked);
        }
    }
    if (!closeAsked_)
        return true;
    closeAsked_ = false;
    if (!ending_)
        view_.CloseWindow();
    return false;
}

bool TFormLogic::Close()
{
    if (converting_) {
        closeAsked_ = true;
        stopAsked_ = !boxOpen_;
        return false;
    }
    if (closing_)
        return false;
    closing_ = true;
    SaveSettingsAtClose(settings_, view_.CurrentOptions(), view_);
    closing_ = false;
    return true;
}

void TFormLogic::Quit()
{
    ending_ = true;
    if (converting_)
        closeAsked_ = stopAsked_ = true;
}

void TFormLogic::EndSession()
{
    // Errors go unshown: nobody is left to read them.
    class TUnshown : public TApplicationHost {
    public:
        void ShowMessage(std::string_view) override {}
        bool ConfirmOkCancel(std::string_view, std::string_view) override { return false; }
        void ShowError(std::string_view) override {}
        TConversionOptions Options() const override { return {}; }
    } unshown;
    Quit();
    SaveSettingsAtClose(settings_, view_.CurrentOptions(), unshown);
}

} // namespace wayfold
