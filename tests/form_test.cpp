// The form logic of both windows with a real worker: a fake view records what
// it is asked and runs the posted tasks on the test's thread, as a window's
// message loop would. Also built under ThreadSanitizer.
#include "app/form.h"
#include "app/settings.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace wayfold {
namespace {

using test::ReadFile;
using test::TTempDir;
using test::WriteFile;
using TState = TFormLogic::TState;

constexpr std::string_view kOneFix = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";

std::string LongLog(int fixes)
{
    std::string log;
    for (int k = 0; k < fixes; ++k)
        log += kOneFix;
    return log;
}

// Holds the worker after a block until the test lets it go (or 10 s pass).
class TGate {
public:
    void Wait()
    {
        std::unique_lock lock(mutex_);
        opened_.wait_for(lock, std::chrono::seconds(10), [&] { return open_; });
    }
    void Open()
    {
        const std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// Blocks of 4 KiB, a clock that moves 150 ms at each look (progress shows at
// once), and the worker held by `gate`, when given, after the `holdAt`th
// block that the environment reads, counted across files.
TEnvironment SlowEnvironment(std::shared_ptr<TGate> gate = {}, int holdAt = 3)
{
    TEnvironment environment = test::TestEnvironment();
    environment.Reading.BlockSize = 4096;
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    environment.Clock = [now] { return *now += std::chrono::milliseconds(150); };
    if (gate) {
        auto blocks = std::make_shared<int>(0);
        environment.Reading.AfterBlock = [gate, blocks, holdAt] {
            if (++*blocks == holdAt)
                gate->Wait();
        };
    }
    return environment;
}

// The window's side of the test: every call is logged ("busy", "idle",
// "hint 42", "question", "message", "error", "close window", "close timer"),
// boxes answer OK unless `Answers` says otherwise, and `During` runs inside
// the next box, as an event the window handles while it waits.
class TFakeView : public TFormView {
public:
    std::vector<std::string> Calls;
    std::vector<std::pair<std::string, std::optional<int>>> Hints;
    std::deque<bool> Answers;
    std::function<void()> During;

    std::vector<std::string> Texts; // of the boxes, in order

    void ShowMessage(std::string_view text) override
    {
        Texts.emplace_back(text);
        Box("message");
    }
    bool ConfirmOkCancel(std::string_view, std::string_view text) override
    {
        Texts.emplace_back(text);
        return Box("question");
    }
    void ShowError(std::string_view text) override
    {
        Texts.emplace_back(text);
        Box("error");
    }
    TOptions CurrentOptions() const override { return {}; }
    void SetOptions(const TOptions&) override {}
    void StartCloseTimer() override { Calls.push_back("close timer"); }
    void CloseWindow() override { Calls.push_back("close window"); }
    void HideWindow() override { Calls.push_back("hide"); }
    void SetBusy(bool busy) override { Calls.push_back(busy ? "busy" : "idle"); }
    void ShowHint(std::string_view text, std::optional<int> percent) override
    {
        Hints.emplace_back(std::string(text), percent);
    }

    // As a window's: the tasks still queued when it is gone are freed, not run.
    ~TFakeView() override
    {
        const std::lock_guard lock(queue_->Mutex);
        queue_->Tasks.clear();
    }

    // Whether the queue refuses the n-th post (from 1), as a full Windows
    // queue does; set before the run. None refused when empty.
    std::function<bool(int post)> Refuses;
    // How long a run's box is posted again, as the window's 5 s.
    std::chrono::milliseconds Patience = kBoxPostPatience;
    std::chrono::milliseconds BoxPostPatience() const override { return Patience; }

    TPostToWindow PostToWindow() override
    {
        return [queue = queue_, refuses = Refuses](std::function<void()> task) {
            const std::lock_guard lock(queue->Mutex);
            if (refuses && refuses(++queue->Posts))
                return false;
            queue->Tasks.push_back(std::move(task));
            queue->Posted.notify_all();
            return true;
        };
    }

    // The message loop: runs the posted tasks until `done`; false after 20 s.
    bool RunUntil(const std::function<bool()>& done)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            std::function<void()> task;
            {
                std::unique_lock lock(queue_->Mutex);
                if (!queue_->Posted.wait_until(lock, limit, [&] { return !queue_->Tasks.empty(); }))
                    return done();
                task = std::move(queue_->Tasks.front());
                queue_->Tasks.pop_front();
            }
            task();
        }
        return true;
    }

    // Runs the tasks posted so far, and those they post.
    void RunPending()
    {
        for (;;) {
            std::function<void()> task;
            {
                const std::lock_guard lock(queue_->Mutex);
                if (queue_->Tasks.empty())
                    return;
                task = std::move(queue_->Tasks.front());
                queue_->Tasks.pop_front();
            }
            task();
        }
    }

    int Count(std::string_view call) const { return static_cast<int>(std::count(Calls.begin(), Calls.end(), call)); }

private:
    bool Box(const char* kind)
    {
        Calls.push_back(kind);
        if (During)
            std::exchange(During, nullptr)();
        if (Answers.empty())
            return true;
        const bool answer = Answers.front();
        Answers.pop_front();
        return answer;
    }

    struct TQueue {
        std::mutex Mutex;
        std::condition_variable Posted;
        std::deque<std::function<void()>> Tasks;
        int Posts = 0;
    };
    std::shared_ptr<TQueue> queue_ = std::make_shared<TQueue>();
};

class FormLogic : public testing::Test {
protected:
    FormLogic() { settings.BesideExecutable = test::Utf8(dir / "wayfold.ini"); }

    std::string Path(const char* name) const { return test::Utf8(dir / name); }
    bool Exists(const char* name) const { return std::filesystem::exists(dir / name); }
    // Until the run has ended and the options are enabled again.
    bool RunEnds(TFakeView& view)
    {
        return view.RunUntil([&] { return view.Count("busy") > 0 && view.Count("busy") == view.Count("idle"); });
    }

    TTempDir dir;
    TSettingsLocation settings;
};

// Both windows show a long conversion in their hint: its file and
// percentage once it has run for half a second, then the drop hint again.
TEST_F(FormLogic, ProgressInTheHintAfterHalfASecondThenTheDropHintAgain)
{
    WriteFile(dir / "歩いた道.nmea", LongLog(400)); // 27 KB: 7 blocks, read once
    TFakeView view;
    // The worker waits in its sixth block until the window has drawn a
    // percentage: on a loaded machine the run could otherwise end before the
    // window draws any, the drop hint taking the place of them all.
    auto gate = std::make_shared<TGate>();
    TFormLogic logic(view, SlowEnvironment(gate, 6), settings);
    logic.ConvertDropped({Path("歩いた道.nmea")});
    ASSERT_TRUE(view.RunUntil([&] { return !view.Hints.empty(); }));
    gate->Open();
    ASSERT_TRUE(RunEnds(view));

    ASSERT_GE(view.Hints.size(), 2u);
    EXPECT_EQ(view.Hints.back(),
              std::make_pair(std::string("POT/NMEA データをドロップしてください。"), std::optional<int>()));
    view.Hints.pop_back();
    // The window shows the latest hint only: the drop hint may take the
    // place of a 100 % that the window had not yet drawn.
    ASSERT_FALSE(view.Hints.empty());
    int last = -1;
    for (const auto& [text, percent] : view.Hints) {
        ASSERT_TRUE(percent) << text;
        EXPECT_GT(*percent, last) << "a percentage drawn twice, or going back";
        EXPECT_LE(*percent, 100);
        EXPECT_EQ(text, "歩いた道.nmea  " + std::to_string(*percent) + "%");
        last = *percent;
    }

    // A short conversion leaves the hint alone.
    view.Hints.clear();
    WriteFile(dir / "short.nmea", kOneFix);
    TFormLogic quick(view, test::TestEnvironment(), settings);
    quick.ConvertDropped({Path("short.nmea")});
    ASSERT_TRUE(RunEnds(view));
    EXPECT_TRUE(view.Hints.empty()) << view.Hints.front().first;
}

// The drop returns at once: the window's thread goes back to its messages
// while the worker converts, with the options disabled until the run ends.
TEST_F(FormLogic, TheRunConvertsBesideTheWindow)
{
    WriteFile(dir / "long.nmea", LongLog(400));
    auto gate = std::make_shared<TGate>();
    TFakeView view;
    TFormLogic logic(view, SlowEnvironment(gate), settings);
    logic.ConvertDropped({Path("long.nmea")});
    EXPECT_EQ(logic.State(), TState::Running);
    EXPECT_TRUE(logic.ShowsBusyCursor());
    EXPECT_EQ(view.Calls, (std::vector<std::string>{"busy"}));
    EXPECT_FALSE(Exists("long.kml"));
    gate->Open();
    ASSERT_TRUE(RunEnds(view));
    EXPECT_EQ(logic.State(), TState::Idle);
    EXPECT_EQ(view.Calls, (std::vector<std::string>{"busy", "idle"}));
    EXPECT_TRUE(Exists("long.kml"));
}

// Every state against every event: where the logic goes and what it does.
// A command-line batch is begun, its start not yet run (Begun); a run is held
// at its third block (Running), in its overwrite question (Asking), there
// with a close asked (AskingToClose), in either of those two stopped at once
// by a logout that may still be cancelled, its end come while the question
// is open (AskingEnded, AskingToCloseEnded), or at its third block after that
// question was answered OK (Finishing); the close's settings error box is
// open over no run (Closing) or over the run it stopped, still held at its
// block (ClosingStopped); a quit stopped the run, still held (Stopping); or
// the close went through (Closed).
TEST_F(FormLogic, EachEventInEachState)
{
    // The window's events, and the worker's as its posts reach the window:
    // a hint, a box, the run's end.
    enum class TEvent { Start, Drop, Paste, Close, Tick, SessionMayEnd, EndSession, Quit, Hint, Box, RunEnd };
    const struct {
        TState state;
        TEvent event;
        TState next;
        const char* done; // what the view was asked meanwhile, beyond the state's own calls
        bool closeSaysClose = false;
    } cases[] = {
        // The program starts once: a command line after that is no event.
        {TState::Idle, TEvent::Start, TState::Begun, "busy"},
        {TState::Begun, TEvent::Start, TState::Begun, ""},
        {TState::Running, TEvent::Start, TState::Running, ""},
        {TState::Asking, TEvent::Start, TState::Asking, ""},
        {TState::AskingToClose, TEvent::Start, TState::AskingToClose, ""},
        {TState::Finishing, TEvent::Start, TState::Finishing, ""},
        {TState::Closing, TEvent::Start, TState::Closing, ""},
        {TState::ClosingStopped, TEvent::Start, TState::ClosingStopped, ""},
        {TState::Stopping, TEvent::Start, TState::Stopping, ""},
        {TState::Closed, TEvent::Start, TState::Closed, ""},
        {TState::Idle, TEvent::Drop, TState::Running, "busy"},
        {TState::Idle, TEvent::Close, TState::Closed, "hide", true},
        {TState::Idle, TEvent::Tick, TState::Idle, "close window"},
        {TState::Idle, TEvent::EndSession, TState::Closed, ""},
        {TState::Idle, TEvent::Quit, TState::Closed, ""},
        {TState::Begun, TEvent::Drop, TState::Begun, ""},
        {TState::Begun, TEvent::Close, TState::Closed, "idle, hide", true},
        {TState::Begun, TEvent::Tick, TState::Begun, ""},
        {TState::Begun, TEvent::EndSession, TState::Closed, "idle"},
        {TState::Begun, TEvent::Quit, TState::Closed, "idle"},
        {TState::Running, TEvent::Drop, TState::Running, ""},
        {TState::Running, TEvent::Close, TState::Stopping, "hide", true},
        {TState::Running, TEvent::Tick, TState::Running, ""},
        {TState::Running, TEvent::EndSession, TState::Stopping, ""},
        {TState::Running, TEvent::Quit, TState::Stopping, ""},
        {TState::Asking, TEvent::Drop, TState::Asking, ""},
        {TState::Asking, TEvent::Close, TState::AskingToClose, "", false},
        {TState::Asking, TEvent::Tick, TState::Asking, ""},
        {TState::Asking, TEvent::EndSession, TState::Stopping, ""},
        {TState::Asking, TEvent::Quit, TState::Stopping, ""},
        {TState::AskingToClose, TEvent::Drop, TState::AskingToClose, ""},
        {TState::AskingToClose, TEvent::Close, TState::AskingToClose, "", false},
        {TState::AskingToClose, TEvent::Tick, TState::AskingToClose, ""},
        {TState::AskingToClose, TEvent::EndSession, TState::Stopping, ""},
        {TState::AskingToClose, TEvent::Quit, TState::Stopping, ""},
        // The run has ended under the open box: its end waits for the answer.
        {TState::AskingEnded, TEvent::Start, TState::AskingEnded, ""},
        {TState::AskingEnded, TEvent::Drop, TState::AskingEnded, ""},
        {TState::AskingEnded, TEvent::Paste, TState::AskingEnded, ""},
        {TState::AskingEnded, TEvent::Close, TState::AskingToCloseEnded, "", false},
        {TState::AskingEnded, TEvent::Tick, TState::AskingEnded, ""},
        {TState::AskingEnded, TEvent::SessionMayEnd, TState::AskingEnded, ""},
        {TState::AskingEnded, TEvent::EndSession, TState::Closed, "idle"},
        {TState::AskingEnded, TEvent::Quit, TState::Closed, "idle"},
        {TState::AskingEnded, TEvent::Hint, TState::AskingEnded, ""},
        {TState::AskingEnded, TEvent::Box, TState::AskingEnded, ""},
        {TState::AskingEnded, TEvent::RunEnd, TState::AskingEnded, ""},
        {TState::AskingToCloseEnded, TEvent::Start, TState::AskingToCloseEnded, ""},
        {TState::AskingToCloseEnded, TEvent::Drop, TState::AskingToCloseEnded, ""},
        {TState::AskingToCloseEnded, TEvent::Paste, TState::AskingToCloseEnded, ""},
        {TState::AskingToCloseEnded, TEvent::Close, TState::AskingToCloseEnded, "", false},
        {TState::AskingToCloseEnded, TEvent::Tick, TState::AskingToCloseEnded, ""},
        {TState::AskingToCloseEnded, TEvent::SessionMayEnd, TState::AskingToCloseEnded, ""},
        {TState::AskingToCloseEnded, TEvent::EndSession, TState::Closed, "idle"},
        {TState::AskingToCloseEnded, TEvent::Quit, TState::Closed, "idle"},
        {TState::AskingToCloseEnded, TEvent::Hint, TState::AskingToCloseEnded, ""},
        {TState::AskingToCloseEnded, TEvent::Box, TState::AskingToCloseEnded, ""},
        {TState::AskingToCloseEnded, TEvent::RunEnd, TState::AskingToCloseEnded, ""},
        {TState::Finishing, TEvent::Drop, TState::Finishing, ""},
        {TState::Finishing, TEvent::Close, TState::Stopping, "hide", true}, // at once, as any close during a run
        {TState::Finishing, TEvent::Tick, TState::Finishing, ""},
        {TState::Finishing, TEvent::EndSession, TState::Stopping, ""},
        {TState::Finishing, TEvent::Quit, TState::Stopping, ""},
        {TState::Closing, TEvent::Drop, TState::Closing, ""},
        {TState::Closing, TEvent::Close, TState::Closing, "", false},
        {TState::Closing, TEvent::Tick, TState::Closing, ""},
        {TState::Closing, TEvent::EndSession, TState::Closed, ""},
        {TState::Closing, TEvent::Quit, TState::Closed, ""},
        {TState::ClosingStopped, TEvent::Drop, TState::ClosingStopped, ""},
        {TState::ClosingStopped, TEvent::Close, TState::ClosingStopped, "", false},
        {TState::ClosingStopped, TEvent::Tick, TState::ClosingStopped, ""},
        {TState::ClosingStopped, TEvent::EndSession, TState::Stopping, ""},
        {TState::ClosingStopped, TEvent::Quit, TState::Stopping, ""},
        {TState::Stopping, TEvent::Drop, TState::Stopping, ""},
        {TState::Stopping, TEvent::Close, TState::Stopping, "", true},
        {TState::Stopping, TEvent::Tick, TState::Stopping, ""},
        {TState::Stopping, TEvent::EndSession, TState::Stopping, ""},
        {TState::Stopping, TEvent::Quit, TState::Stopping, ""},
        // The end: every event is nothing, and a close says true.
        {TState::Closed, TEvent::Drop, TState::Closed, ""},
        {TState::Closed, TEvent::Close, TState::Closed, "", true},
        {TState::Closed, TEvent::Tick, TState::Closed, ""},
        {TState::Closed, TEvent::EndSession, TState::Closed, ""},
        {TState::Closed, TEvent::Quit, TState::Closed, ""},
        // A paste is a drop of the files it names.
        {TState::Idle, TEvent::Paste, TState::Running, "busy"},
        {TState::Begun, TEvent::Paste, TState::Begun, ""},
        {TState::Running, TEvent::Paste, TState::Running, ""},
        {TState::Asking, TEvent::Paste, TState::Asking, ""},
        {TState::AskingToClose, TEvent::Paste, TState::AskingToClose, ""},
        {TState::Finishing, TEvent::Paste, TState::Finishing, ""},
        {TState::Closing, TEvent::Paste, TState::Closing, ""},
        {TState::ClosingStopped, TEvent::Paste, TState::ClosingStopped, ""},
        {TState::Stopping, TEvent::Paste, TState::Stopping, ""},
        {TState::Closed, TEvent::Paste, TState::Closed, ""},
        // A logout that may still be cancelled stops a run but keeps the window.
        {TState::Idle, TEvent::SessionMayEnd, TState::Idle, ""},
        {TState::Begun, TEvent::SessionMayEnd, TState::Idle, "idle"},
        {TState::Running, TEvent::SessionMayEnd, TState::Running, ""},
        {TState::Asking, TEvent::SessionMayEnd, TState::Asking, ""},
        {TState::AskingToClose, TEvent::SessionMayEnd, TState::AskingToClose, ""},
        {TState::Finishing, TEvent::SessionMayEnd, TState::Finishing, ""},
        {TState::Closing, TEvent::SessionMayEnd, TState::Closing, ""},
        {TState::ClosingStopped, TEvent::SessionMayEnd, TState::ClosingStopped, ""},
        {TState::Stopping, TEvent::SessionMayEnd, TState::Stopping, ""},
        {TState::Closed, TEvent::SessionMayEnd, TState::Closed, ""},
        // A hint is drawn while a run works.
        {TState::Idle, TEvent::Hint, TState::Idle, ""},
        {TState::Begun, TEvent::Hint, TState::Begun, ""},
        {TState::Running, TEvent::Hint, TState::Running, "hint"},
        {TState::Asking, TEvent::Hint, TState::Asking, "hint"},
        {TState::AskingToClose, TEvent::Hint, TState::AskingToClose, "hint"},
        {TState::Finishing, TEvent::Hint, TState::Finishing, "hint"},
        {TState::Closing, TEvent::Hint, TState::Closing, ""},
        {TState::ClosingStopped, TEvent::Hint, TState::ClosingStopped, ""},
        {TState::Stopping, TEvent::Hint, TState::Stopping, ""},
        {TState::Closed, TEvent::Hint, TState::Closed, ""},
        // A box is shown only while the run works and none is open.
        {TState::Idle, TEvent::Box, TState::Idle, ""},
        {TState::Begun, TEvent::Box, TState::Begun, ""},
        {TState::Running, TEvent::Box, TState::Running, "message"},
        {TState::Asking, TEvent::Box, TState::Asking, ""},
        {TState::AskingToClose, TEvent::Box, TState::AskingToClose, ""},
        {TState::Finishing, TEvent::Box, TState::Finishing, "message"},
        {TState::Closing, TEvent::Box, TState::Closing, ""},
        {TState::ClosingStopped, TEvent::Box, TState::ClosingStopped, ""},
        {TState::Stopping, TEvent::Box, TState::Stopping, ""},
        {TState::Closed, TEvent::Box, TState::Closed, ""},
        // The run's end: the window idles, closes, or waits for its box; a
        // stopped worker that lets go ends the close.
        {TState::Idle, TEvent::RunEnd, TState::Idle, ""},
        {TState::Begun, TEvent::RunEnd, TState::Begun, ""},
        {TState::Running, TEvent::RunEnd, TState::Idle, "idle"},
        {TState::Asking, TEvent::RunEnd, TState::AskingEnded, ""},
        {TState::AskingToClose, TEvent::RunEnd, TState::AskingToCloseEnded, ""},
        {TState::Finishing, TEvent::RunEnd, TState::Idle, "idle, close window"},
        {TState::Closing, TEvent::RunEnd, TState::Closing, ""}, // no run here: closed from Idle
        {TState::ClosingStopped, TEvent::RunEnd, TState::Closing, "idle"},
        {TState::Stopping, TEvent::RunEnd, TState::Closed, "idle"},
        {TState::Closed, TEvent::RunEnd, TState::Closed, ""},
    };
    const char* eventNames[] = {"start",          "drop", "paste", "close", "tick",     "logout asked",
                                "end of session", "quit", "hint",  "box",   "run's end"};
    const char* stateNames[] = {"idle",
                                "begun",
                                "running",
                                "asking",
                                "asking to close",
                                "asking, the run ended",
                                "asking to close, the run ended",
                                "finishing",
                                "closing",
                                "closing stopped",
                                "stopping",
                                "closed"};
    for (int state = 0; state <= static_cast<int>(TState::Closed); ++state)
        for (int event = 0; event <= static_cast<int>(TEvent::RunEnd); ++event)
            EXPECT_EQ(std::count_if(std::begin(cases), std::end(cases),
                                    [&](const auto& row) {
                                        return static_cast<int>(row.state) == state
                                            && static_cast<int>(row.event) == event;
                                    }),
                      1)
                << "each event in each state once: " << stateNames[state] << " + " << eventNames[event];
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(stateNames[static_cast<int>(row.state)]) + " + "
                     + eventNames[static_cast<int>(row.event)]);
        TTempDir folder;
        WriteFile(folder / "long.nmea", LongLog(400));
        WriteFile(folder / "short.nmea", kOneFix);
        WriteFile(folder / "short.kml", "earlier"); // its question is Asking
        WriteFile(folder / "long.kml", "earlier");  // answered, then held: Finishing
        TSettingsLocation where;
        const bool closeFails = row.state == TState::Closing || row.state == TState::ClosingStopped;
        where.BesideExecutable = test::Utf8(closeFails ? folder / "missing" / "wayfold.ini" : folder / "wayfold.ini");
        auto gate = std::make_shared<TGate>();
        TFakeView view;
        TFormLogic logic(view, SlowEnvironment(gate), where);
        std::optional<TState> next;
        std::optional<bool> closeSaid;
        std::size_t callsBefore = 0;
        bool hintDrawn = false;
        TRunWindowSide& worker = logic; // what the worker's posts call
        auto event = [&] {
            callsBefore = view.Calls.size();
            const std::size_t hintsBefore = view.Hints.size();
            switch (row.event) {
            case TEvent::Hint:
                worker.ShowRunHint({"long.nmea", 42});
                hintDrawn = view.Hints.size() > hintsBefore && view.Hints.back().second == 42;
                break;
            case TEvent::Box:
                worker.ShowRunBox(TBoxKind::Message, "Wayfold", "a message");
                break;
            case TEvent::RunEnd:
                gate->Open(); // the run's own worker is let go of as it ends
                worker.RunEnded(TIntakeResult{});
                break;
            case TEvent::Start:
                logic.Start({test::Utf8(folder / "short.nmea")});
                break;
            case TEvent::Drop:
                logic.ConvertDropped({test::Utf8(folder / "short.nmea")});
                break;
            case TEvent::Paste:
                EXPECT_TRUE(logic.Paste({{test::Utf8(folder / "short.nmea")}, ""}));
                break;
            case TEvent::Close:
                closeSaid = logic.Close();
                break;
            case TEvent::Tick:
                logic.CloseTimerTicked();
                break;
            case TEvent::SessionMayEnd:
                gate->Open(); // the stopped worker lets go at once
                logic.SessionMayEnd();
                break;
            case TEvent::EndSession:
                gate->Open();
                logic.EndSession();
                break;
            case TEvent::Quit:
                logic.Quit();
                break;
            }
            next = logic.State();
        };
        std::vector<std::string> calls;
        auto callsOfTheEvent = [&] {
            return std::vector<std::string>(view.Calls.begin() + callsBefore, view.Calls.end());
        };
        switch (row.state) {
        case TState::Idle:
            event();
            calls = callsOfTheEvent();
            break;
        case TState::Begun:
            logic.Start({test::Utf8(folder / "long.nmea")}); // its start is posted, not yet run
            event();
            calls = callsOfTheEvent();
            break;
        case TState::Closed:
            EXPECT_TRUE(logic.Close());
            event();
            calls = callsOfTheEvent();
            break;
        case TState::Running:
            logic.ConvertDropped({test::Utf8(folder / "long.nmea")});
            event();
            calls = callsOfTheEvent();
            break;
        case TState::Asking:
        case TState::AskingToClose:
        case TState::AskingEnded:
        case TState::AskingToCloseEnded:
            view.During = [&] {
                EXPECT_EQ(logic.State(), TState::Asking);
                if (row.state == TState::AskingToClose || row.state == TState::AskingToCloseEnded) {
                    EXPECT_FALSE(logic.Close());
                }
                if (row.state == TState::AskingEnded || row.state == TState::AskingToCloseEnded) {
                    logic.SessionMayEnd(); // the worker stopped at once, its end posted
                    view.RunPending();
                }
                ASSERT_EQ(logic.State(), row.state);
                event();
                calls = callsOfTheEvent();
            };
            logic.ConvertDropped({test::Utf8(folder / "short.nmea")});
            ASSERT_TRUE(view.RunUntil([&] { return next.has_value(); }));
            break;
        case TState::Finishing:
            view.During = [&] { EXPECT_FALSE(logic.Close()); };
            logic.ConvertDropped({test::Utf8(folder / "long.nmea")});
            ASSERT_TRUE(view.RunUntil([&] { return logic.State() == TState::Finishing; }));
            event();
            calls = callsOfTheEvent();
            break;
        case TState::Closing:
            view.During = [&] {
                ASSERT_EQ(logic.State(), TState::Closing);
                event();
                calls = callsOfTheEvent();
            };
            EXPECT_TRUE(logic.Close());
            break;
        case TState::ClosingStopped:
            view.During = [&] {
                ASSERT_EQ(logic.State(), TState::ClosingStopped);
                event();
                calls = callsOfTheEvent();
            };
            logic.ConvertDropped({test::Utf8(folder / "long.nmea")});
            EXPECT_TRUE(logic.Close());
            break;
        case TState::Stopping:
            logic.ConvertDropped({test::Utf8(folder / "long.nmea")});
            logic.Quit(); // its worker, stopped, waits at its block
            event();
            calls = callsOfTheEvent();
            break;
        }
        ASSERT_TRUE(next);
        EXPECT_EQ(*next, row.next);
        std::string done = hintDrawn ? "hint" : "";
        for (const std::string& call : calls)
            done += (done.empty() ? "" : ", ") + call;
        EXPECT_EQ(done, row.done);
        if (row.event == TEvent::Close) {
            EXPECT_EQ(closeSaid, row.closeSaysClose);
        }
        gate->Open();
        if (row.state == TState::Finishing && row.event == TEvent::Close) {
            view.RunUntil([&] { return view.Count("busy") == view.Count("idle"); });
            EXPECT_EQ(ReadFile(folder / "long.kml"), "earlier") << "the answered file, stopped at once";
        }
        // Whatever the run does after the event, it ends, and leaves no
        // temporary file beside its input.
        view.RunUntil([&] { return view.Count("busy") == view.Count("idle"); });
        for (const std::string& name : folder.Names())
            EXPECT_NE(name[0], '.') << name;
    }
}

// A full Windows queue refuses posts for a while: the run's end and its
// question are posted again until they go through (the window used to stay
// busy for good, or the worker to wait until the window closed). A question
// that cannot be posted at all is answered Cancel, and the run still ends.
TEST_F(FormLogic, PostsThatAreRefusedAreTriedAgain)
{
    WriteFile(dir / "walk.nmea", kOneFix);
    WriteFile(dir / "walk.kml", "earlier");
    {
        TFakeView view;
        view.Refuses = [](int post) { return post % 2 == 1; }; // every first try
        TFormLogic logic(view, test::TestEnvironment(), settings);
        logic.ConvertDropped({Path("walk.nmea")});
        ASSERT_TRUE(RunEnds(view));
        EXPECT_EQ(view.Count("question"), 1);
        EXPECT_NE(ReadFile(dir / "walk.kml"), "earlier") << "the question was asked and answered OK";
        EXPECT_EQ(logic.State(), TState::Idle);
    }
    WriteFile(dir / "walk.kml", "earlier");
    {
        // Refused ten times longer than a box's post is tried: the question
        // gives up, the run's end is tried until it goes through.
        TFakeView view;
        view.Patience = std::chrono::milliseconds(100);
        auto first = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
        view.Refuses = [first](int) {
            const auto now = std::chrono::steady_clock::now();
            if (!*first)
                *first = now;
            return now - **first < std::chrono::milliseconds(1000);
        };
        TFormLogic logic(view, test::TestEnvironment(), settings);
        logic.ConvertDropped({Path("walk.nmea")});
        ASSERT_TRUE(RunEnds(view));
        EXPECT_EQ(view.Count("question"), 0);
        EXPECT_EQ(ReadFile(dir / "walk.kml"), "earlier") << "answered Cancel";
        EXPECT_EQ(logic.State(), TState::Idle);
    }
}

// Qt asks before a logout that another program may still cancel: the run
// stops at once and the options are saved, but the window stays usable (it
// used to end, and ignore every drop after a cancelled logout), also when a
// box of the run was open.
TEST_F(FormLogic, ACancelledLogoutLeavesTheWindowUsable)
{
    WriteFile(dir / "long.nmea", LongLog(400));
    WriteFile(dir / "walk.nmea", kOneFix);
    for (const bool boxOpen : {false, true}) {
        SCOPED_TRACE(boxOpen ? "a box open" : "converting");
        std::filesystem::remove(dir / "walk.kml");
        std::filesystem::remove(dir / "wayfold.ini");
        WriteFile(dir / "long.kml", "earlier");
        auto gate = std::make_shared<TGate>();
        TFakeView view;
        TFormLogic logic(view, SlowEnvironment(gate), settings);
        if (boxOpen) {
            view.During = [&] {
                logic.SessionMayEnd();
                view.During = {};
            };
            gate->Open();
            logic.ConvertDropped({Path("long.nmea")});
        } else {
            logic.ConvertDropped({Path("long.nmea")});
            gate->Open(); // the worker may stop now
            logic.SessionMayEnd();
        }
        ASSERT_TRUE(RunEnds(view));
        EXPECT_EQ(logic.State(), TState::Idle);
        EXPECT_EQ(ReadFile(dir / "long.kml"), "earlier");
        EXPECT_TRUE(Exists("wayfold.ini")) << "the options are saved";

        logic.ConvertDropped({Path("walk.nmea")});
        ASSERT_TRUE(view.RunUntil([&] { return view.Count("idle") == 2; }));
        EXPECT_TRUE(Exists("walk.kml")) << "a drop after the cancelled logout is converted";
    }
}

// The close timer's tick after a command-line batch used to be taken for the
// user's close: a file dropped just after the batch was abandoned. It is
// converted, and the window closes after it.
TEST_F(FormLogic, ADropJustAfterTheCommandLineBatchIsConvertedThenTheWindowCloses)
{
    WriteFile(dir / "walk.nmea", kOneFix);
    WriteFile(dir / "long.nmea", LongLog(400));
    auto gate = std::make_shared<TGate>();
    TFakeView view;
    TFormLogic logic(view, SlowEnvironment(gate, 10), settings); // past walk.nmea's few blocks
    logic.Start({Path("walk.nmea")});
    ASSERT_TRUE(view.RunUntil([&] { return view.Count("close timer") == 1; }));
    EXPECT_TRUE(Exists("walk.kml"));
    logic.ConvertDropped({Path("long.nmea")});
    logic.CloseTimerTicked(); // while the dropped file is converted
    EXPECT_EQ(view.Count("close window"), 0);
    gate->Open();
    ASSERT_TRUE(RunEnds(view));
    EXPECT_TRUE(Exists("long.kml"));
    EXPECT_EQ(view.Calls, (std::vector<std::string>{"busy", "idle", "close timer", "busy", "idle", "close window"}));
    EXPECT_TRUE(logic.Close());
}

// A drop that came while the close's settings error waited used to run a
// whole batch inside the close.
TEST_F(FormLogic, ADropWhileTheCloseShowsItsErrorIsNotConverted)
{
    WriteFile(dir / "walk.nmea", kOneFix);
    settings.BesideExecutable = Path("missing folder/wayfold.ini"); // cannot be written
    TFakeView view;
    TFormLogic logic(view, test::TestEnvironment(), settings);
    view.During = [&] {
        logic.ConvertDropped({Path("walk.nmea")});
        EXPECT_FALSE(logic.Close()) << "a close while the first one's error waited went through";
        logic.CloseTimerTicked();
    };
    EXPECT_TRUE(logic.Close());
    view.RunPending();
    EXPECT_EQ(view.Calls, (std::vector<std::string>{"hide", "error"})) << "hidden before the settings are written";
    EXPECT_FALSE(Exists("walk.kml"));
    EXPECT_EQ(logic.State(), TState::Closed);
}

// On Win32 a close before the command-line batch had begun destroyed the
// window, and the batch then ran against it, every question as Cancel.
TEST_F(FormLogic, ACloseBeforeTheBatchHasBegunConvertsNothingAndCloses)
{
    WriteFile(dir / "walk.nmea", kOneFix);
    TFakeView view;
    TFormLogic logic(view, test::TestEnvironment(), settings);
    logic.Start({Path("walk.nmea")});
    EXPECT_EQ(logic.State(), TState::Begun) << "begun before any message is handled";
    EXPECT_TRUE(logic.Close());
    view.RunPending(); // the posted start, which finds the run closed
    EXPECT_FALSE(Exists("walk.kml"));
    EXPECT_TRUE(Exists("wayfold.ini"));
    EXPECT_EQ(view.Calls, (std::vector<std::string>{"busy", "idle", "hide"}));
    EXPECT_EQ(logic.State(), TState::Closed);
}

// The batch's worker is started by a task that Start posts, once the window
// is shown; what the window handled before it decides whether it starts.
TEST_F(FormLogic, TheBatchStartsOnlyIfNothingEndedItBeforeTheMessageLoop)
{
    const struct {
        const char* name;
        std::function<void(TFormLogic&)> before;
        TState next;
        bool converted;
    } cases[] = {
        {"nothing", {}, TState::Running, true},
        {"a logout that may be cancelled", [](TFormLogic& logic) { logic.SessionMayEnd(); }, TState::Idle, false},
        {"a close", [](TFormLogic& logic) { EXPECT_TRUE(logic.Close()); }, TState::Closed, false},
        {"the session's end", [](TFormLogic& logic) { logic.EndSession(); }, TState::Closed, false},
        {"a quit", [](TFormLogic& logic) { logic.Quit(); }, TState::Closed, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        TTempDir folder;
        WriteFile(folder / "walk.nmea", LongLog(100));
        TSettingsLocation where;
        where.BesideExecutable = test::Utf8(folder / "wayfold.ini");
        auto gate = std::make_shared<TGate>();
        TFakeView view;
        TFormLogic logic(view, SlowEnvironment(gate, 1), where);
        logic.Start({test::Utf8(folder / "walk.nmea")});
        ASSERT_EQ(logic.State(), TState::Begun);
        if (row.before)
            row.before(logic);
        view.RunPending(); // the posted start; a started worker waits at its first block
        EXPECT_EQ(logic.State(), row.next);
        gate->Open();
        view.RunUntil([&] { return view.Count("busy") == view.Count("idle"); });
        EXPECT_EQ(std::filesystem::exists(folder / "walk.kml"), row.converted);
    }
}

// A conversion's boxes let the window take another drop or a click on its
// close box: the drop waits for the run, and the close comes after the
// current file, as the box's answer says.
TEST_F(FormLogic, DropsAndACloseDuringABoxWaitForIt)
{
    for (const char* name : {"a.nmea", "b.nmea", "c.nmea", "d.nmea"})
        WriteFile(dir / name, kOneFix);
    TFakeView view;
    TFormLogic logic(view, test::TestEnvironment(), settings);

    WriteFile(dir / "a.kml", "earlier");
    view.During = [&] {
        logic.ConvertDropped({Path("b.nmea")});
        EXPECT_FALSE(Exists("b.kml")) << "the second drop ran inside the first";
    };
    logic.ConvertDropped({Path("a.nmea")});
    ASSERT_TRUE(RunEnds(view));
    EXPECT_NE(ReadFile(dir / "a.kml"), "earlier");
    EXPECT_TRUE(Exists("b.kml")) << "the waiting drop was not converted";
    EXPECT_EQ(view.Count("close window"), 0);

    WriteFile(dir / "a.kml", "earlier");
    view.During = [&] {
        EXPECT_FALSE(logic.Close()) << "closed under an open box";
        logic.ConvertDropped({Path("c.nmea")});
    };
    logic.ConvertDropped({Path("a.nmea"), Path("d.nmea")});
    ASSERT_TRUE(RunEnds(view));
    EXPECT_NE(ReadFile(dir / "a.kml"), "earlier") << "the current file ends";
    EXPECT_FALSE(Exists("d.kml"));
    EXPECT_FALSE(Exists("c.kml"));
    EXPECT_EQ(view.Count("close window"), 1);
    EXPECT_TRUE(logic.Close());
    EXPECT_TRUE(Exists("wayfold.ini"));
}

// A path as Explorer's "Copy as path" gives it.
std::string Quoted(const std::string& path)
{
    std::string quoted(1, '"');
    quoted.append(path).push_back('"');
    return quoted;
}

// Ctrl+V hands the clipboard's files to the form as a drop of them: a file
// manager's copy, text naming files (bare, quoted as Explorer's "Copy as
// path" gives them, file: URIs), in their order, a line that names no file
// reported by the run as a dropped one would be; text that is no list of
// paths changes nothing. A line holding a NUL names no file: "…/a\0.nmea"
// opened the log "a", and its output "a\0.kml" replaced it.
TEST_F(FormLogic, PastedFilesAreConvertedAsADropOfThem)
{
    for (const char* name : {"a.nmea", "b c.nmea", "ä%.gpx", "a"})
        WriteFile(dir / name, name == std::string("ä%.gpx") ? "<trkpt lat='1' lon='2'/>" : std::string(kOneFix));
    std::filesystem::create_directories(dir / "folder");
    // "file:///tmp/…", "file:///C:/…"
    std::string folder = test::Utf8((dir / "x").parent_path());
    std::replace(folder.begin(), folder.end(), '\\', '/');
    const std::string uriOfFolder = (folder.starts_with('/') ? "file://" : "file:///") + folder;
    const struct {
        const char* name;
        TClipboardFiles clipboard;
        std::vector<const char*> converted; // in order; none: the paste changed nothing
        const char* shown = nullptr;        // the run's one message
    } cases[] = {
        {"a file manager's copy", {{Path("b c.nmea"), Path("a.nmea")}, "ignored"}, {"b c.kml", "a.kml"}},
        {"a path", {{}, Path("a.nmea")}, {"a.kml"}},
        {"quoted paths on CR LF lines, blank lines between",
         {{}, Quoted(Path("b c.nmea")) + "\r\n\r\n  " + Quoted(Path("a.nmea")) + "  \r\n"},
         {"b c.kml", "a.kml"}},
        {"file: URIs, encoded",
         {{}, uriOfFolder + "/b%20c.nmea\n" + uriOfFolder + "/%C3%A4%25.gpx\n"},
         {"b c.kml", "ä%.kml"}},
        {"a URI of another machine", {{}, "file://server/" + folder + "/a.nmea"}, {}},
        {"a list with a line that names no file",
         {{}, Path("missing.nmea") + "\n" + Path("a.nmea")},
         {"a.kml"},
         "ファイルが開けません。\nmissing.nmea"},
        {"a line holding a NUL", {{}, Path("a") + std::string("\0.nmea", 6)}, {}, "ファイルが開けません。\na␀.nmea"},
        {"a file: URI holding %00", {{}, uriOfFolder + "/a%00.nmea"}, {}, "ファイルが開けません。\na␀.nmea"},
        {"prose", {{}, "Tracks of the week"}, {}},
        {"a name without its folder", {{}, "a.nmea"}, {}},
        {"an empty clipboard", {}, {}},
    };
    for (const auto& c : cases) {
        for (const char* output : {"a.kml", "b c.kml", "ä%.kml"})
            std::filesystem::remove(dir / output);
        TFakeView view;
        TFormLogic logic(view, test::TestEnvironment(), settings);
        const bool pasted = logic.Paste(c.clipboard);
        EXPECT_EQ(pasted, !c.converted.empty() || c.shown) << c.name;
        if (!pasted) {
            EXPECT_EQ(logic.State(), TState::Idle) << c.name;
            EXPECT_TRUE(view.Calls.empty()) << c.name;
            continue;
        }
        ASSERT_TRUE(RunEnds(view)) << c.name;
        if (c.shown) {
            EXPECT_EQ(view.Texts, std::vector<std::string>{c.shown}) << c.name;
        }
        EXPECT_EQ(ReadFile(dir / "a"), kOneFix) << c.name;
        std::vector<std::string> made;
        for (const char* output : {"a.kml", "b c.kml", "ä%.kml"})
            if (Exists(output))
                made.push_back(output);
        std::vector<std::string> expected(c.converted.begin(), c.converted.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(made, expected) << c.name;
    }
}

// In order, and during a run as a drop during a run: after it.
TEST_F(FormLogic, APasteDuringARunWaitsForItsEnd)
{
    WriteFile(dir / "a.nmea", kOneFix);
    WriteFile(dir / "b.nmea", kOneFix);
    WriteFile(dir / "a.kml", "earlier");
    TFakeView view;
    TFormLogic logic(view, test::TestEnvironment(), settings);
    view.During = [&] {
        EXPECT_TRUE(logic.Paste({{}, Quoted(Path("b.nmea"))}));
        EXPECT_FALSE(Exists("b.kml")) << "the paste ran inside the drop";
    };
    logic.ConvertDropped({Path("a.nmea")});
    ASSERT_TRUE(RunEnds(view));
    EXPECT_NE(ReadFile(dir / "a.kml"), "earlier");
    EXPECT_TRUE(Exists("b.kml")) << "the paste waiting for the run was not converted";
}

// Escape or the close box in the middle of a long file: the window closes at
// once with the settings saved; the worker abandons the file within a block,
// its earlier output stays byte for byte, no temporary file is left, nothing
// is shown for it, and the files after it are not converted.
TEST_F(FormLogic, ACloseDuringAFileStopsItAtOnce)
{
    for (const char* input : {"long.nmea", "long.kml"}) {
        SCOPED_TRACE(input);
        TTempDir folder;
        const std::string output = std::string(input) == "long.nmea" ? "long.kml" : "long.pot";
        if (std::string(input) == "long.nmea") {
            WriteFile(folder / input, LongLog(2000));
        } else {
            std::string kml = "<kml><Placemark><LineString><coordinates>\r\n";
            for (int k = 0; k < 4000; ++k)
                kml += "139.1,35.2,0 ";
            WriteFile(folder / input, kml + "\r\n</coordinates></LineString></Placemark></kml>\r\n");
        }
        WriteFile(folder / output, "earlier");
        WriteFile(folder / "after.nmea", kOneFix);
        TSettingsLocation where;
        where.BesideExecutable = test::Utf8(folder / "wayfold.ini");
        auto gate = std::make_shared<TGate>();
        TFakeView view;
        TFormLogic logic(view, SlowEnvironment(gate), where);
        logic.ConvertDropped({test::Utf8(folder / input), test::Utf8(folder / "after.nmea")});
        ASSERT_TRUE(view.RunUntil([&] { return view.Count("question") == 1; })); // answered OK
        EXPECT_TRUE(logic.Close()) << "the window waits for the run";
        EXPECT_TRUE(std::filesystem::exists(folder / "wayfold.ini")) << "saved at the close";
        EXPECT_EQ(logic.State(), TState::Stopping);
        gate->Open();
        ASSERT_TRUE(RunEnds(view));

        EXPECT_EQ(ReadFile(folder / output), "earlier");
        std::vector<std::string> names{"after.nmea", input, output, "wayfold.ini"};
        std::sort(names.begin(), names.end());
        EXPECT_EQ(folder.Names(), names);
        EXPECT_EQ(view.Count("message") + view.Count("error"), 0);
        EXPECT_EQ(view.Count("close window"), 0) << "the view closed on the close's answer";
    }
}

// A POT of several megabytes: its blocks are written on the worker's helper
// while the records go on, whole and in order; a close while the helper
// holds blocks leaves the earlier output, and no temporary file.
TEST_F(FormLogic, ALargeOutputIsWrittenBesideItsRecords)
{
    constexpr int kTuples = 100'000; // about 7 MB of records
    std::string kml = "<kml><Placemark><LineString><coordinates>\r\n";
    for (int k = 0; k < kTuples; ++k)
        kml += "139.1,35.2,0\r\n";
    WriteFile(dir / "large.kml", kml + "</coordinates></LineString></Placemark></kml>\r\n");
    {
        WriteFile(dir / "large.pot", "earlier");
        auto gate = std::make_shared<TGate>();
        TFakeView view;
        TFormLogic logic(view, SlowEnvironment(gate, 300), settings); // 85,000 records read
        logic.ConvertDropped({Path("large.kml")});
        ASSERT_TRUE(view.RunUntil([&] { return view.Count("question") == 1; }));
        EXPECT_TRUE(logic.Close());
        gate->Open();
        ASSERT_TRUE(RunEnds(view));
        EXPECT_EQ(ReadFile(dir / "large.pot"), "earlier");
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"large.kml", "large.pot", "wayfold.ini"}));
    }
    std::filesystem::remove(dir / "large.pot");
    TFakeView view;
    TFormLogic logic(view, SlowEnvironment(), settings);
    logic.ConvertDropped({Path("large.kml")});
    ASSERT_TRUE(RunEnds(view));
    const std::string pot = ReadFile(dir / "large.pot");
    std::size_t at = pot.find("\r\n") + 2;
    int records = 0;
    for (; at < pot.size(); at = pot.find("\r\n", at) + 2) {
        const std::string start = "ORD=POI/tex=" + std::to_string(++records) + "/ido=35'12'00'0'/kei=";
        ASSERT_EQ(pot.compare(at, start.size(), start), 0) << "record " << records << ": " << pot.substr(at, 80);
    }
    EXPECT_EQ(records, kTuples);
}

// A file dragged out of an opened zip arrives from the viewer's temporary
// folder, which the system empties later: it is not converted there, and a
// box says why. So is one in the Recycle Bin or in the cache that Outlook
// opens attachments from, whose output nobody would find: its box says to
// restore or save it (it used to say to extract it, as from a zip). The
// other files of the drop are converted.
TEST_F(FormLogic, AFileFromTheTemporaryFolderIsNotConverted)
{
    for (const char* folder : {"Temp/Temp1_logs.zip", "$RECYCLE.BIN/S-1-5-21", "INetCache/Content.Outlook/AB12"}) {
        std::filesystem::create_directories(dir / folder);
        WriteFile(dir / folder / "walk.nmea", kOneFix);
    }
    WriteFile(dir / "ride.nmea", kOneFix);
    TIntakeRules rules;
    rules.ArchiveViewerFolder = Path("Temp");
    rules.HiddenFolderNames = {"$Recycle.Bin", "INetCache"};
    TFakeView view;
    TFormLogic logic(view, test::TestEnvironment(), settings, rules);
    logic.ConvertDropped({Path("Temp/Temp1_logs.zip/walk.nmea"), Path("$RECYCLE.BIN/S-1-5-21/walk.nmea"),
                          Path("INetCache/Content.Outlook/AB12/walk.nmea"), Path("ride.nmea")});
    ASSERT_TRUE(RunEnds(view));
    const std::string extract =
        "圧縮ファイルの中か一時フォルダーにあるファイルは変換できません。"
        "ほかのフォルダーに展開してからドロップしてください。\nwalk.nmea";
    const std::string restoreOrSave =
        "ごみ箱や、メールの添付ファイルを開いたときの一時フォルダーにあるファイルは"
        "変換できません。ごみ箱のファイルは元に戻し、添付ファイルはほかのフォルダーに"
        "保存してからドロップしてください。\nwalk.nmea";
    EXPECT_EQ(view.Texts, (std::vector<std::string>{extract, restoreOrSave, restoreOrSave}));
    EXPECT_FALSE(Exists("Temp/Temp1_logs.zip/walk.kml"));
    EXPECT_FALSE(Exists("$RECYCLE.BIN/S-1-5-21/walk.kml"));
    EXPECT_TRUE(Exists("ride.kml"));
}

// The session ends during a run: the run stops at once, the options are
// saved without a box, and the window is left to the system.
TEST_F(FormLogic, TheEndOfTheSessionStopsARunAndSavesQuietly)
{
    WriteFile(dir / "long.nmea", LongLog(2000));
    auto gate = std::make_shared<TGate>();
    TFakeView view;
    TFormLogic logic(view, SlowEnvironment(gate), settings);
    logic.ConvertDropped({Path("long.nmea")});
    gate->Open();
    logic.EndSession();
    EXPECT_EQ(logic.State(), TState::Stopping);
    EXPECT_TRUE(Exists("wayfold.ini"));
    ASSERT_TRUE(RunEnds(view));
    EXPECT_FALSE(Exists("long.kml"));
    EXPECT_EQ(view.Count("close window"), 0);
    EXPECT_EQ(view.Count("error"), 0);
}

// The program ends without a close while the worker waits for an answer
// that will never come (the window is gone): the worker is let go, and
// leaves nothing behind.
TEST_F(FormLogic, AQuitWhileTheWorkerWaitsForABoxLetsItGo)
{
    WriteFile(dir / "walk.nmea", kOneFix);
    WriteFile(dir / "walk.kml", "earlier");
    std::vector<std::string> names;
    {
        TFakeView view;
        TFormLogic logic(view, test::TestEnvironment(), settings);
        logic.ConvertDropped({Path("walk.nmea")});
        logic.Quit(); // the question's task is never run
    }
    EXPECT_EQ(ReadFile(dir / "walk.kml"), "earlier");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"walk.kml", "walk.nmea"}));
}

// The window's queue may refuse the post that starts a command-line batch
// (a full Windows queue): the batch then starts at once, before the window
// shows, instead of never.
TEST_F(FormLogic, TheBatchStartsAtOnceWhereTheWindowRefusesThePostOfItsStart)
{
    WriteFile(dir / "walk.nmea", kOneFix);
    TFakeView view;
    view.Refuses = [](int post) { return post == 1; };
    TFormLogic logic(view, test::TestEnvironment(), settings);
    logic.Start({Path("walk.nmea")});
    EXPECT_EQ(logic.State(), TState::Running);
    ASSERT_TRUE(RunEnds(view));
    EXPECT_TRUE(Exists("walk.kml"));
}

// A run stopped while its box is open may end before the box is answered; a
// quit then has no worker left to wait for, and the form is closed for good.
TEST_F(FormLogic, AQuitAfterARunEndedUnderItsBoxLeavesNothingToWaitFor)
{
    WriteFile(dir / "long.nmea", LongLog(400));
    WriteFile(dir / "long.kml", "earlier");
    TFakeView view;
    TFormLogic logic(view, test::TestEnvironment(), settings);
    view.During = [&] {
        view.During = {};
        logic.SessionMayEnd(); // the worker, released from the box, returns
        view.RunPending();     // and its end arrives while the box is still open
        EXPECT_EQ(logic.State(), TState::AskingEnded);
        logic.Quit();
        EXPECT_EQ(logic.State(), TState::Closed);
    };
    logic.ConvertDropped({Path("long.nmea")});
    ASSERT_TRUE(view.RunUntil([&] { return logic.State() == TState::Closed; }));
    view.RunPending();
    EXPECT_EQ(logic.State(), TState::Closed);
    EXPECT_EQ(ReadFile(dir / "long.kml"), "earlier");
}

} // namespace
} // namespace wayfold
