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

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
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
    // How long a run's box is posted again while the window refuses it.
    virtual std::chrono::milliseconds BoxPostPatience() const { return kBoxPostPatience; }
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
    // worker converts. Asking: one of the run's boxes is open, the worker
    // waits for it. AskingToClose: as Asking, and a close came meanwhile: it
    // waits for the answer. AskingEnded, AskingToCloseEnded: as those two,
    // but the run has ended meanwhile (stopped at once) and its worker has
    // returned: the end is handled once the box is answered. Finishing: the
    // box was answered after such a close; that file ends as the answer
    // said, the run stops after it, and then the window closes, unless
    // another close stops it at once. Closing: the close is under way (the
    // settings saved, perhaps with an error box open), with no run;
    // ClosingStopped: the same, while the run it stopped lets go of its file.
    // Stopping: the window is gone or the session ends, and a stopped worker
    // still lets go of its file; nothing more is shown or converted. Closed:
    // the end, with no worker: every event is nothing, and a close says true.
    enum class TState {
        Idle,
        Begun,
        Running,
        Asking,
        AskingToClose,
        AskingEnded,
        AskingToCloseEnded,
        Finishing,
        Closing,
        ClosingStopped,
        Stopping,
        Closed,
    };

    // Files that `rules` refuse are not converted.
    TFormLogic(TFormView& view, TEnvironment environment, TSettingsLocation settings, TIntakeRules rules = {})
        : view_(view), environment_(std::move(environment)), settings_(std::move(settings)), rules_(std::move(rules))
    {
    }
    // A run still working is stopped at once; returns once its worker has
    // let go of its file.
    ~TFormLogic() = default;
    TFormLogic(const TFormLogic&) = delete;
    TFormLogic& operator=(const TFormLogic&) = delete;

    // Start-up: the settings first (the values read before an error keep
    // their effect), then the command-line files, lower-cased where file
    // names ignore case: the run is begun here, before any message is
    // handled, and its worker started from the message loop, once the
    // window is shown (at once, where the window refuses the post). The
    // close timer follows a batch that went through without an error. A
    // settings error converts nothing.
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
    // run does. False as well while a close is under way; true once the
    // window is closed or the session has ended.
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

    TState State() const { return static_cast<TState>(state_.index()); }
    // The busy cursor: while a run works and none of its boxes is open.
    bool ShowsBusyCursor() const
    {
        const TState state = State();
        return state == TState::Begun || state == TState::Running || state == TState::Finishing;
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

    // A run's data, from its beginning to its end, whichever of its workers
    // converts: its options, taken when it begins; the drops that wait for
    // it; whether it is the command line's; and what follows it.
    struct TRunPlan {
        TConversionOptions Options;
        std::vector<TInputFile> WaitingDrops;
        bool CommandLine = false;
        TAfterRun After = TAfterRun::Nothing;
    };
    using TWorker = std::unique_ptr<TWindowRun>;

    // The states, in TState's order; a state with a worker owns it.
    struct TIdle {};
    struct TBegun {
        TRunPlan Plan;
        std::vector<TInputFile> Files; // for its worker, once started
    };
    struct TRunning {
        TRunPlan Plan;
        TWorker Worker;
    };
    struct TAsking {
        TRunPlan Plan;
        TWorker Worker;
    };
    struct TAskingToClose {
        TRunPlan Plan;
        TWorker Worker;
    };
    struct TAskingEnded {
        TRunPlan Plan;
        TIntakeResult Result; // of the worker, which has returned
    };
    struct TAskingToCloseEnded {}; // the window closes once the box is answered
    struct TFinishing {
        TRunPlan Plan;
        TWorker Worker;
    };
    struct TClosing {};
    struct TClosingStopped {
        TWorker Worker;
    };
    struct TStopping {
        TWorker Worker;
    };
    struct TClosed {};
    using TMachine = std::variant<TIdle, TBegun, TRunning, TAsking, TAskingToClose, TAskingEnded, TAskingToCloseEnded,
                                  TFinishing, TClosing, TClosingStopped, TStopping, TClosed>;
    // State() is the variant's index: the alternatives stand in TState's order.
    template <TState State, typename Alternative>
    static constexpr bool kStandsAt =
        std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(State), TMachine>, Alternative>;
    static_assert(std::variant_size_v<TMachine> == static_cast<std::size_t>(TState::Closed) + 1);
    static_assert(kStandsAt<TState::Idle, TIdle>);
    static_assert(kStandsAt<TState::Begun, TBegun>);
    static_assert(kStandsAt<TState::Running, TRunning>);
    static_assert(kStandsAt<TState::Asking, TAsking>);
    static_assert(kStandsAt<TState::AskingToClose, TAskingToClose>);
    static_assert(kStandsAt<TState::AskingEnded, TAskingEnded>);
    static_assert(kStandsAt<TState::AskingToCloseEnded, TAskingToCloseEnded>);
    static_assert(kStandsAt<TState::Finishing, TFinishing>);
    static_assert(kStandsAt<TState::Closing, TClosing>);
    static_assert(kStandsAt<TState::ClosingStopped, TClosingStopped>);
    static_assert(kStandsAt<TState::Stopping, TStopping>);
    static_assert(kStandsAt<TState::Closed, TClosed>);

    void BeginRun(std::vector<TInputFile> files, bool commandLine);
    void StartWorker(TRunPlan plan, std::vector<TInputFile> files);
    // A run's end, its worker let go of: the drops that waited start the
    // next run, or what follows the run follows.
    void RunHasEnded(TRunPlan plan, const TIntakeResult& result);
    void EndRun(TAfterRun after);
    // The worker a state owns, taken out of it; null where it has none.
    TWorker TakeWorker();
    bool SaveAndClose(TWorker stopped);
    void SaveQuietly();

    TFormView& view_;
    TEnvironment environment_;
    TSettingsLocation settings_;
    TIntakeRules rules_;
    TSettingsOnDisk settingsOnDisk_;
    TMachine state_;
};

} // namespace wayfold
