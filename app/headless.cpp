#include "app/headless.h"

#include "app/command_line.h"
#include "app/intake.h"
#include "app/messages.h"
#include "app/settings.h"
#include "app/startup.h"
#include "runtime/console.h"
#include "runtime/interruption.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace wayfold {

void TConsoleHost::PrintLine(std::string_view caption, std::string_view text)
{
    EndProgress();
    std::string line(caption);
    line += ": ";
    if (!file_.empty()) {
        line += file_;
        line += ": ";
    }
    for (const char c : text)
        line += (c == '\r' || c == '\n') ? ' ' : c;
    line += '\n';
    WriteText(err_, line);
}

void TConsoleHost::ShowMessage(std::string_view text) { PrintLine(messages::kApplicationCaption, text); }

void TConsoleHost::ShowError(std::string_view message) { PrintLine(messages::kApplicationCaption, message); }

void TConsoleHost::ReportProgress(const TProgress& progress)
{
    const std::optional<int> shown = progress.PercentToShow();
    if (!showProgress_ || !shown || progress.Done == progress.Total)
        return;
    const int percent = *shown;
    char rate[32];
    std::snprintf(rate, sizeof rate, "  %.1f MB/s", progress.InputBytesPerSecond() / 1e6);
    const std::string line = messages::ProgressHint(progress.File, percent) + rate;
    // Redrawn over the last one: a shorter line is padded with blanks.
    std::string text = "\r" + line;
    if (line.size() < progressWidth_)
        text.append(progressWidth_ - line.size(), ' ');
    progressWidth_ = std::max(progressWidth_, line.size());
    WriteText(err_, text);
}

void TConsoleHost::EndProgress()
{
    if (progressWidth_ == 0)
        return;
    std::string blank(progressWidth_ + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    WriteText(err_, blank);
    progressWidth_ = 0;
}

bool TConsoleHost::ConfirmOkCancel(std::string_view caption, std::string_view text)
{
    if (answer_ == TOverwriteAnswer::Yes)
        return true;
    PrintLine(caption, text);
    if (answer_ == TOverwriteAnswer::No) {
        PrintLine(caption, messages::kAnsweredNo);
        return false;
    }
    if (!interactive_) {
        PrintLine(caption, messages::kCancelledWithoutTerminal);
        return false;
    }
    WriteText(err_, messages::kHeadlessPrompt);
    char answer[64];
    if (!std::fgets(answer, sizeof answer, in_))
        return false;
    return answer[0] == 'o' || answer[0] == 'O' || answer[0] == 'y' || answer[0] == 'Y';
}

int RunHeadless(const TCommandLine& commandLine, std::string_view program, const TEnvironment& environment,
                const TSettingsLocation& settings)
{
    switch (commandLine.Action) {
    case TCommandLine::TAction::Help:
        WriteText(stdout, UsageText(program));
        return 0;
    case TCommandLine::TAction::Version:
        WriteText(stdout, VersionText());
        return 0;
    case TCommandLine::TAction::UsageError:
        WriteText(stderr, std::string(messages::kUnknownOption) + commandLine.UnknownOption + "\n\n");
        WriteText(stderr, UsageText(program));
        return 2;
    case TCommandLine::TAction::Convert:
        break;
    }
    if (commandLine.Files.empty()) {
        WriteText(stderr, UsageText(program));
        return 2;
    }
    const std::vector<TInputFile> files = CommandLineFiles(commandLine.Files);

    CatchInterruptions();
    TConsoleHost console(stdin, stderr, StandardInputIsTerminal(), commandLine.Overwrite, StandardErrorIsTerminal(),
                         Interrupted);
    TOptions saved;
    bool allConverted = false;
    if (LoadSettingsAtStart(settings, saved, console, environment.FileNameCodePage)) {
        // The run's options: the command line's over the settings, taken once.
        const TConversionOptions options = commandLine.Apply(saved).ForConversion();
        allConverted = ConvertFiles(files, options, console, environment).AllConverted;
    }
    if (Interrupted())
        return InterruptedExitStatus();
    SaveSettingsAtClose(settings, saved, console, environment.FileNameCodePage);
    return allConverted ? 0 : 1;
}

void KeepTheConsoleForReading()
{
    if (Interrupted() || !StandardInputIsTerminal()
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
