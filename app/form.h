// The program's one window as the application sees it, whatever draws it (Qt
// on Linux, Win32 on Windows): the view supplies the options, one pass of
// pending messages, the close timer and the busy state; the form logic here
// does start-up, drops, runs and close for both.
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
    // Handles the window system's pending messages (repaint, move, the
    // window manager's ping, a key, a close, a drop) and returns. The form
    // logic calls it a few times a second while a run lasts, so that the
    // window keeps answering; its handlers come back to the form logic.
    virtual void ProcessPendingMessages() = 0;
    // Called once the settings are read, before a command-line batch: a view
    // whose questions could hide behind the program that started it (Send
    // To from Explorer) shows the window now.
    virtual void ShowBeforeBatch() {}
    // The timer (form_design::kCloseDelayMilliseconds) whose first tick closes the window.
    virtual void StartCloseTimer() = 0;
    // While a run of conversions lasts (set once, cleared once): the busy
    // cursor, and the three option controls disabled, so that every file of
    // the run is converted with the options it started with. The view lifts
    // the cursor while one of its message boxes waits.
    virtual void SetBusy(bool busy) = 0;
    // Closes the window as its close box does, once the event that asks it
    // has returned.
    virtual void CloseWindow() = 0;
    // The hint's text: the drop hint, or a long conversion's file and
    // percentage (`percent` from 0 to 100, or none with the drop hint; a
    // view may also show it on its taskbar button).
    virtual void ShowHint(std::string_view text, std::optional<int> percent) = 0;

    TConversionOptions Options() const override { return CurrentOptions().ForConversion(); }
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
    // the window. A drop that arrives while files are converted (the window
    // handles its messages during a run) waits, and is converted after them.
    void ConvertDropped(const std::vector<std::string>& paths);

    // Saves the options; a failure is shown, and the window closes anyway.
    // False when the view must not close now: a close asked while one is
    // under way (a timer's tick, a click while the error waits), or while
    // files are converted: the run then stops at once (the current file is
    // abandoned, the ones after it are not converted) and closes the window.
    // A close that comes while one of the run's boxes waits lets that file
    // end as the box's answer says, and stops the run after it.
    bool Close();

    // The user's session ends and the process may be ended at any moment
    // after: a run stops as at a close, and the options are saved without
    // any box, which would hold up the shutdown.
    void EndSession();

    // The program ends without a close (the system's quit message): a run
    // stops as at a close, and nothing is saved or shown.
    void Quit();

private:
    // The conversions' host while a run lasts: the view's boxes and options,
    // a long conversion's progress in the hint, the view's pending messages
    // at each report, and a stop once a close is asked.
    class TRunHost : public TApplicationHost {
    public:
        explicit TRunHost(TFormLogic& logic) : logic_(logic) {}
        void ShowMessage(std::string_view text) override;
        bool ConfirmOkCancel(std::string_view caption, std::string_view text) override;
        void ShowError(std::string_view message) override;
        TConversionOptions Options() const override { return logic_.view_.Options(); }
        void ReportProgress(const TProgress& progress) override;
        void EndProgress() override;
        bool StopRequested() const override { return logic_.stopAsked_; }

    private:
        // Shows one of the view's boxes; a close meanwhile waits for the file.
        template <typename Show>
        auto InBox(Show show);

        TFormLogic& logic_;
        bool showingProgress_ = false;
        int shownPercent_ = -1;
    };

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

    // Converts `paths`, then the drops that arrived meanwhile; stops at once
    // when a close was asked, and then closes the window. False when it
    // closed the window.
    bool ConvertBatch(const std::vector<TInputFile>& files, TIntakeResult& result);

    TFormView& view_;
    TEnvironment environment_;
    TSettingsLocation settings_;
    bool converting_ = false;
    std::vector<TInputFile> waitingDrops_;
    bool closeAsked_ = false; // the window closes once the run has stopped
    bool stopAsked_ = false;  // the file being converted is abandoned
    bool boxOpen_ = false;    // one of the run's message boxes waits
    bool closing_ = false;
    bool ending_ = false; // the process ends without the window's close
};

} // namespace wayfold
