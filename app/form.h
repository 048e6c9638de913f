// The program's one window as the application sees it, whatever draws it (Qt
// on Linux, Win32 on Windows): the view supplies the options, one pass of
// pending messages, the close timer and the busy cursor; the form logic here
// does start-up, drops and close for both.
#pragma once

#include "app/application_host.h"
#include "app/intake.h"
#include "app/options.h"
#include "app/settings.h"
#include "runtime/environment.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold {

class TFormView : public TApplicationHost {
public:
    // The three controls as the user set them, and setting them.
    virtual TOptions CurrentOptions() const = 0;
    virtual void SetOptions(const TOptions& options) = 0;
    virtual void ProcessPendingMessages() = 0;
    // Called once the settings are read, before a command-line batch: a view
    // whose questions could hide behind the program that started it (Send
    // To from Explorer) shows the window now.
    virtual void ShowBeforeBatch() {}
    // The timer (form_design::kCloseDelayMilliseconds) whose first tick closes the window.
    virtual void StartCloseTimer() = 0;
    // The busy cursor while a run of conversions lasts (set once, cleared
    // once); the view lifts it while one of its message boxes waits.
    virtual void SetBusy(bool busy) = 0;
    // Closes the window as its close box does, once the event that asks it
    // has returned.
    virtual void CloseWindow() = 0;
    // The hint's text: the drop hint, or a long conversion's file and
    // percentage (`percent` from 0 to 100, or none with the drop hint; a
    // view may also show it on its taskbar button). The view draws it at once.
    virtual void ShowHint(std::string_view text, std::optional<int> percent) = 0;

    TConversionOptions Options() const override { return ConversionOptionsOf(CurrentOptions()); }

    // A conversion that has run for more than half a second shows its file
    // and percentage in the hint; the drop hint comes back when it ends.
    void ReportProgress(const TProgress& progress) final;
    void EndProgress() final;

private:
    bool showingProgress_ = false;
    int shownPercent_ = -1;
};

class TFormLogic {
public:
    TFormLogic(TFormView& view, TEnvironment environment, TSettingsLocation settings)
        : view_(view), environment_(std::move(environment)), settings_(std::move(settings))
    {
    }

    // Start-up: the settings first (the values read before an error keep
    // their effect), then the command-line files, lower-cased where file names
    // ignore case, then the close timer when they all went through without an
    // error. A settings error converts nothing.
    void Start(const std::vector<std::string>& commandLineArguments);

    // The dropped files in the order given, unchanged; the view has raised
    // the window. A drop that arrives while files are converted (a message
    // box lets the window take it) waits, and is converted after them.
    void ConvertDropped(const std::vector<std::string>& paths);

    // Saves the options; a failure is shown, and the window closes anyway.
    // False when the view must not close now: a close asked while one is
    // under way (a timer's tick, a click while the error waits), or while
    // files are converted, which closes the window after the current file.
    bool Close();

private:
    // A run of conversions: the view is busy, and drops and closes wait,
    // for as long as it lives. Runs never nest: later drops wait for it.
    class TRun {
    public:
        explicit TRun(TFormLogic& logic);
        ~TRun();
        TRun(const TRun&) = delete;
        TRun& operator=(const TRun&) = delete;

    private:
        TFormLogic& logic_;
    };

    // Converts `paths`, then the drops that arrived meanwhile; stops after
    // the current file when a close was asked, and then closes the window.
    // False when it closed the window.
    bool ConvertBatch(const std::vector<TInputFile>& files, TIntakeResult& result);

    TFormView& view_;
    TEnvironment environment_;
    TSettingsLocation settings_;
    bool converting_ = false;
    std::vector<TInputFile> waitingDrops_;
    bool closeAsked_ = false;
    bool closing_ = false;
};

} // namespace wayfold
