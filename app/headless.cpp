#include "app/headless.h"

#include "app/command_line.h"
#include "app/intake.h"
#include "app/messages.h"
#include "app/settings.h"
#include "app/startup.h"
#include "conversion/messages.h"
#include "runtime/console.h"
#include "runtime/errors.h"
#include "runtime/interruption.h"
#include "runtime/text.h"

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstring>

namespace wayfold {

void TConsoleHost::PrintLine(std::string_view text)
{
    EndProgress();
    // One frame for every line, "Wayfold: <file>: <text>" (a box's own
    // caption, "Look" say, is no program a script knows), and one line
    // whatever the names hold: a line feed in a file's name would forge a
    // line for the script that reads them.
    std::string line(messages::kApplicationCaption);
    line += ": ";
    if (!file_.empty()) {
        AppendVisible(line, file_);
        line += ": ";
    }
    AppendVisible(line, text, true);
    line += '\n';
    WriteText(err_, line);
}

void TConsoleHost::ShowMessage(std::string_view text) { PrintLine(text); }

void TConsoleHost::ShowError(std::string_view message) { PrintLine(message); }

namespace {

// The progress line that fits `room` columns: the name, percentage and
// rate; the name's end after "..."; the same without the rate; the
// percentage alone; nothing.
std::string ProgressLine(std::string_view name, int percent, std::string_view rate, std::size_t room)
{
    constexpr std::string_view kCut = "..."; // "…" is two columns wide on many Japanese terminals
    for (const std::string_view tail : {rate, std::string_view()}) {
        const std::size_t others = TerminalColumns(messages::ProgressHint("", percent)) + TerminalColumns(tail);
        if (TerminalColumns(name) + others <= room)
            return messages::ProgressHint(name, percent) + std::string(tail);
        if (others + kCut.size() < room) {
            const std::string cut =
                std::string(kCut) + std::string(LastTerminalColumns(name, room - others - kCut.size()));
            return messages::ProgressHint(cut, percent) + std::string(tail);
        }
    }
    std::string alone = std::to_string(percent) + "%";
    return alone.size() <= room ? alone : std::string();
}

} // namespace

std::size_t TConsoleHost::LineRoom() const
{
    const std::size_t columns = progressColumns_ ? progressColumns_() : 0;
    return columns > 0 ? columns - 1 : 0;
}

void TConsoleHost::ReportProgress(const TProgress& progress)
{
    const std::optional<int> shown = progress.PercentToShow();
    if (!shown || progress.Done == progress.Total)
        return;
    const std::size_t room = LineRoom();
    if (room == 0)
        return;
    char rate[32];
    std::snprintf(rate, sizeof rate, "  %.1f MB/s", progress.InputBytesPerSecond() / 1e6);
    // A name's control characters as pictures, as in every line (an escape
    // sequence in a name would clear the screen or retitle the terminal).
    std::string name;
    AppendVisible(name, progress.File, true);
    const std::string line = ProgressLine(name, *shown, rate, room);
    const std::size_t columns = TerminalColumns(line);
    // Redrawn over the last one: a shorter line is padded with blanks, as
    // far as the terminal is wide now.
    std::string text = "\r" + line;
    const std::size_t earlier = std::min(progressWidth_, room);
    if (columns < earlier)
        text.append(earlier - columns, ' ');
    progressWidth_ = std::max(earlier, columns);
    if (progressWidth_ > 0)
        WriteText(err_, text);
}

void TConsoleHost::EndProgress()
{
    if (progressWidth_ == 0)
        return;
    const std::size_t room = LineRoom();
    std::string blank(std::min(progressWidth_, room > 0 ? room : progressWidth_) + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    WriteText(err_, blank);
    progressWidth_ = 0;
}

bool TConsoleHost::ConfirmOkCancel(std::string_view, std::string_view text)
{
    if (answer_ == TOverwriteAnswer::Yes)
        return true;
    // --no answers before anything is asked: only the answer is said.
    if (answer_ == TOverwriteAnswer::No) {
        PrintLine(messages::kAnsweredNo);
        return false;
    }
    PrintLine(text);
    if (!interactive_) {
        PrintLine(TerminalIsCalledConsole() ? messages::kCancelledWithoutConsole : messages::kCancelledWithoutTerminal);
        return false;
    }
    // Only what is typed after the question answers it, and the whole line
    // is read, so that nothing of it is left to answer the next one.
    DiscardTypedAhead(in_);
    WriteText(err_, messages::kHeadlessPrompt);
    char piece[64];
    if (!std::fgets(piece, sizeof piece, in_))
        return false;
    const char first = piece[0];
    while (!std::strchr(piece, '\n') && std::fgets(piece, sizeof piece, in_)) {
    }
    return first == 'o' || first == 'O' || first == 'y' || first == 'Y';
}

bool TConsoleHost::RetryHeldOutput(std::string_view outputName)
{
    std::string text(messages::kOverwriteStart);
    text += outputName;
    text += messages::kHeldOutputSkipped;
    PrintLine(text);
    return false;
}

namespace {

// Where standard error is a terminal, its width as the progress line needs
// it, read again at each redraw: a terminal may be resized during a run.
// One that tells none (0: a serial line, script(1) run without a terminal)
// is taken for the 80 columns of a terminal's default.
std::function<std::size_t()> ProgressColumns()
{
    if (!StandardErrorIsTerminal())
        return {};
    return [] {
        const std::size_t columns = StandardErrorColumns();
        return columns > 0 ? columns : 80;
    };
}

// As GNU programs do: output that could not be written (a full disk, a
// closed pipe) is a failure, said on standard error.
int WriteToStandardOutput(std::string_view text)
{
    if (WriteText(stdout, text))
        return 0;
    const int error = errno;
    std::string line(messages::kApplicationCaption);
    line += ": ";
    line += messages::kCannotWriteStandardOutput;
    line += " (" + SystemReason(error) + ")\n";
    WriteText(stderr, line);
    return 1;
}

} // namespace

int RunHeadless(const TCommandLine& commandLine, std::string_view program, const TEnvironment& environment,
                const TSettingsLocation& settings)
{
    switch (commandLine.Action) {
    case TCommandLine::TAction::Help:
        return WriteToStandardOutput(UsageText(program));
    case TCommandLine::TAction::Version:
        return WriteToStandardOutput(VersionText());
    case TCommandLine::TAction::UsageError: {
        // In the frame of every other line, the option as every name is shown.
        std::string line(messages::kApplicationCaption);
        line += ": ";
        line += messages::kUnknownOption;
        AppendVisible(line, commandLine.UnknownOption);
        line += "\n\n";
        WriteText(stderr, line + UsageText(program));
        return 2;
    }
    case TCommandLine::TAction::Convert:
        break;
    }
    if (commandLine.Files.empty()) {
        WriteText(stderr, UsageText(program));
        return 2;
    }
    const std::vector<TInputFile> files = CommandLineFiles(commandLine.Files);

    CatchInterruptions();
    TConsoleHost console(stdin, stderr, PersonAtTheTerminal(), commandLine.Overwrite, ProgressColumns(), Interrupted);
    TOptions saved;
    bool allConverted = false;
    TSettingsOnDisk onDisk = LoadSettingsAtStart(settings, saved, console, environment.FileNameCodePage);
    if (onDisk.Readable) {
        // The run's options: the command line's over the settings, taken once.
        const TConversionOptions options = commandLine.Apply(saved).ForConversion();
        allConverted = ConvertFiles(files, options, console, environment).AllConverted;
    }
    if (Interrupted())
        return EndAsInterrupted();
    SaveSettingsAtClose(settings, onDisk, saved, console, environment.FileNameCodePage);
    return allConverted ? 0 : 1;
}

bool ConsoleClosesWithProgram(unsigned long consoleProcessCount, std::string_view parentProgram)
{
    if (consoleProcessCount != 1)
        return false;
    // The parents that mean nobody watches.
    constexpr std::string_view kNoOneWatches[] = {"svchost.exe",     "taskeng.exe",    "taskhostw.exe", "services.exe",
                                                  "cmd.exe",         "powershell.exe", "pwsh.exe",      "wt.exe",
                                                  "openconsole.exe", "conhost.exe"};
    const std::string parent = ToLowerAscii(parentProgram);
    for (const std::string_view program : kNoOneWatches) {
        if (parent == program)
            return false;
    }
    return true;
}

void KeepTheConsoleForReading()
{
    if (Interrupted() || !PersonAtTheTerminal()
        || !ConsoleClosesWithProgram(ConsoleProcessCount(), ParentProgramName()))
        return;
    std::string prompt(1, '\n'); // a string sum here makes GCC 12 warn falsely (-Wrestrict)
    prompt += messages::kPressEnterToClose;
    WriteText(stderr, prompt);
    char line[64];
    while (std::fgets(line, sizeof line, stdin) && !std::strchr(line, '\n')) {
    }
}

} // namespace wayfold
