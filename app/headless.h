// The program without a window, for servers and scripts: the same start-up,
// intake and conversions, with every message box on standard error.
#pragma once

#include "app/application_host.h"
#include "app/command_line.h"
#include "app/settings.h"
#include "runtime/environment.h"

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wayfold {

// Message boxes as lines "Wayfold: file: text" on `err` (without the file
// outside a file's conversion): one line each, the text's line ends as
// blanks and every other control character, the file's name's too, as its
// picture. A prompt is asked on the terminal when a person is there to
// answer it (`interactive`: `in` and `err` both a terminal that is seen;
// what was typed before it dropped, its whole line read); otherwise it is
// answered Cancel, which is said. An answer given on the command line takes
// its place, and then nothing is asked.
class TConsoleHost : public TApplicationHost, public TMessageBoxes {
public:
    // `progressColumns`: the width of the terminal that `err` is, asked at
    // every redraw (it may be resized meanwhile), on which a long
    // conversion shows one line of progress, redrawn in place and cleared
    // when it ends; none where it is not given, or gives 0. The line never
    // wraps: a long name gives up its
    // beginning, a narrow terminal the rate, then the name.
    // `stopRequested`: whether the user interrupted the run (Ctrl+C).
    TConsoleHost(std::FILE* in, std::FILE* err, bool interactive, TOverwriteAnswer answer = TOverwriteAnswer::Ask,
                 std::function<std::size_t()> progressColumns = {}, std::function<bool()> stopRequested = {})
        : in_(in), err_(err), interactive_(interactive), answer_(answer), progressColumns_(std::move(progressColumns)),
          stopRequested_(std::move(stopRequested))
    {
    }
    void ShowMessage(std::string_view text) override;
    bool ConfirmOkCancel(std::string_view caption, std::string_view text) override;
    // Says that the file is left unconverted: a script cannot close the other
    // program, and the files after it go on.
    bool RetryHeldOutput(std::string_view outputName) override;
    void ShowError(std::string_view message) override;
    void ReportProgress(const TProgress& progress) override;
    void EndProgress() override;
    TStopLevel StopLevel() const override
    {
        return stopRequested_ && stopRequested_() ? TStopLevel::Now : TStopLevel::None;
    }
    void SetCurrentFile(std::string_view file) override { file_ = file; }
    bool NamesTheCurrentFile() const override { return !file_.empty(); }

private:
    void PrintLine(std::string_view text);

    std::FILE* in_;
    std::FILE* err_;
    bool interactive_;
    TOverwriteAnswer answer_;
    std::function<std::size_t()> progressColumns_;
    std::function<bool()> stopRequested_;
    std::string file_;
    std::size_t progressWidth_ = 0; // columns of the progress line on the terminal, 0 when none
    // The columns a line may take: short of the last (a line that reaches it
    // wraps on many terminals, and is redrawn from its second row); 0 for none.
    std::size_t LineRoom() const;
};

// The command line without a window. Help and the version go to standard
// output (status 0); an unknown option or no file at all gives the usage on
// standard error and status 2. Otherwise the settings are read, the files
// converted with the command line's options on top of them, and the settings
// as read saved again: 0 when every file was converted, 1 when any was not.
// Ctrl+C, SIGTERM and their kin stop the run at once and save nothing; the
// program then ends as that interruption would have ended it (on POSIX by
// the signal itself, so that a shell's loop stops too).
// `program` names the program in the usage.
int RunHeadless(const TCommandLine& commandLine, std::string_view program, const TEnvironment& environment,
                const TSettingsLocation& settings);

// Where the console closes with the program (Explorer started it) and a
// person sees it, waits for Enter, so that the usage or the messages can be
// read first.
void KeepTheConsoleForReading();

// A console that closes with the program and that a user watches: it is the
// only process on it, and no service host (Task Scheduler's task would never
// end, waiting unseen) and no console shell (which keeps the console open)
// started it: Explorer, another file manager (あふｗ, Total Commander,
// Directory Opus), a shortcut's launcher, or a parent that is gone.
bool ConsoleClosesWithProgram(unsigned long consoleProcessCount, std::string_view parentProgram);

} // namespace wayfold
