// The program's one window as the application sees it, whatever draws it (Qt
// on Linux, Win32 on Windows): the view supplies the options, its boxes, the
// close timer, the busy state and one way to run a task on the window's
// thread; the form logic here does start-up, drops, runs and close for both,
// as one state machine on the window's thread. A run's conversions work on a
// worker thread (TWindowRun), so that the window answers all through it.
#pragma once

#include "app/application_host.h"
#include "app/intake.h"
#include "app/options.h"
#include "app/pasted_files.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app/window_run.h"
#include "runtime/environment.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold {

class TFormView : public TMessageBoxes {
public:
    // The three controls as the user set them, and setting them.
    virtual TOptions CurrentOptions() const = 0;
    virtual void SetOptions(const TOptions& options) = 0;
    // How a run's worker gets a task run on the window's thread (Qt: a queued
    // call; Win32: a posted message of the window's own). Asked on the
    // window's thread; what it returns is called from the worker.
    virtual TPostToWindow PostToWindow() = 0;
    // Called once the settings are read, before a command-line batch: a view
    // whose questions could hide behind the program that started it (Send
    // To from Explorer) shows the window now.
    virtual void ShowBeforeBatch() {}
    // The timer (form_design::kCloseDelayMilliseconds) whose one tick is
    // TFormLogic::CloseTimerTicked().
    virtual void StartCloseTimer() = 0;
    // While a run of conversions lasts (set once, cleared once): the busy
    // cursor (TFormLogic::ShowsBusyCursor() says when), and the three option
    // controls disabled, so that every file of the run is converted with
    // the options it started with.
    virtual void SetBusy(bool busy) = 0;
    // Closes the window as its close box does (which comes back as Close()),
    // once the event that asks it has returned.
    virtual void CloseWindow() = 0;
    // The close is decided: the window disappears at once, before the
    // settings are written (a roaming profile on a server may take a while:
    // the user would see a window that does not answer).
    virtual void HideWindow() = 0;
    // The hint's text: the drop hint, or a long conversion's file and
    // percentage (`percent` from 0 to 100, or none with the drop hint; a
    // view may also show it on its taskbar button).
    virtual void ShowHint(std::string_view text, std::optional<int> percent) = 0;
};

class TFormLogic final : public TRunWindowSide {
public:
    // Idle: no run. Begun: a command-line batch is begun, its worker started
    // from the message loop once the window is shown. Running: a run's
    // worker converts.
    // Asking: one of the run's boxes is open, the worker waits for it.
    // AskingToClose: as Asking, and a close came meanwhile: it waits for the
    // answer. Finishing: the box was answered after such a close; that file
    // ends as the answer said, the run stops after it, and then the window
    // closes, unless another close stops it at once. Closing: the close is
    // under way (the settings saved, perhaps with an error box open).
    // Closed: the close went through with no run: drops, ticks and posts
    // that were queued before it are ignored. Ending: the window is gone or
    // the session ends, while a stopped worker may still let go of its file;
    // nothing more is shown or converted.
    enum class TState { Idle, Begun, Running, Asking, AskingToClose, Finishing, Closing, Closed, Ending };

    TFormLogic(TFormView& view, TEnvironment environment, TSettingsLocation settings)
        : view_(view), environment_(std::move(environment)), settings_(std::move(settings))
    {
    }
    // A run still working is stopped at once; returns once its worker has
    // let go of its file.
    ~TFormLogic();
    TFormLogic(const TFormLogic&) = delete;
    TFormLogic& operator=(const TFormLogic&) = delete;

    // Start-up: the settings first (the values read before an error keep
    // their effect), then the command-line files, lower-cased where file
    // names ignore case: the run is begun here, before any message is
    // handled, and its worker started from the message loop, once the
    // window is shown. The close timer follows a batch that went through
    // without an error. A settings error converts nothing.
    void Start(const std::vector<std::string>& commandLineArguments);

    // The dropped files in the order given; the view has raised the window.
    // A drop during a run is converted after it; one while the window closes
    // is not converted.
    void ConvertDropped(const std::vector<std::string>& paths);

    // Ctrl+V or Shift+Insert: the files the clipboard names are handed over
    // as a drop of them, in the same order. False when it names none: nothing
    // changes, and the view beeps.
    bool Paste(const TClipboardFiles& clipboard);

    // The user closes the window (its close box, Escape). Saves the options
    // (a failure is shown) and says true: the view closes. A run stops at
    // once first: its file is abandoned, the files after it are not
    // converted, and the window closes without waiting for the worker. While
    // one of the run's boxes is open, false: that file ends as the box's
    // answer says, and then the run stops and closes the window; a close
    // while it finishes that file stops it at once, as any close during a
    // run does. False as well while a close is under way. After the
    // session's end, the options are saved again without a box.
    bool Close();

    // The close timer's tick: closes an idle window; during a run, the
    // window closes when the run ends (a file dropped just after a
    // command-line batch is converted first).
    void CloseTimerTicked();

    // The user's session ends and the process may be ended at any moment
    // after: a run stops at once, any live worker (whatever the state) is
    // given at most 3 s to let go of its file, cut short every 100 ms, and
    // the options are saved without any box, which would hold up the
    // shutdown.
    void EndSession();

    // The session may end (Qt asks before a logout, which another program
    // may still cancel): as EndSession, but the window stays usable, the run
    // stopped, should the logout be cancelled; a quit follows if it is not.
    void SessionMayEnd();

    // The program ends without a close (the system's quit message): a run
    // stops at once, and nothing is saved or shown.
    void Quit();

    TState State() const { return state_; }
    // The busy cursor: while a run works and none of its boxes is open.
    bool ShowsBusyCursor() const
    {
        return state_ == TState::Begun || state_ == TState::Running || state_ == TState::Finishing;
    }

private:
    // TRunWindowSide: what the worker posts, on the window's thread (each
    // event a switch over the states, as the window's own).
    bool ShowRunBox(TBoxKind kind, std::string_view caption, std::string_view text) override;
    void ShowRunHint(const THintUpdate& hint) override;
    void RunEnded(const TIntakeResult& result) override;

    // What follows a run: nothing, the close timer (a command-line batch
    // went through), or the window's close (the timer ticked during it).
    enum class TAfterRun { Nothing, CloseTimer, Close };

    void BeginRun(std::vector<TInputFile> files);
    void StartWorker();
    void EndRun();
    bool SaveAndClose();
    void SaveQuietly();

    TFormView& view_;
    TEnvironment environment_;
    TSettingsLocation settings_;
    TSettingsOnDisk settingsOnDisk_;
    TState state_ = TState::Idle;

    // The current run, from Running until its worker has returned (also
    // through Closing or Ending): its options, taken when it begins; the
    // files its worker converts, until it starts; the drops that wait for
    // it; and what follows it.
    std::unique_ptr<TWindowRun> run_;
    TConversionOptions runOptions_;
    std::vector<TInputFile> runFiles_;
    std::vector<TInputFile> waitingDrops_;
    bool commandLineRun_ = false;
    TAfterRun afterRun_ = TAfterRun::Nothing;
    // The end of a run stopped at once while one of its boxes was still
    // open (the session may end): handled once the box is answered.
    std::optional<TIntakeResult> endedDuringBox_;
};

} // namespace wayfold
