#include "app/headless.h"

#include "app/command_line.h"
#include "app/intake.h"
#include "app/messages.h"
#include "app/settings.h"
#include "app/startup.h"
#include "runtime/console.h"


namespace wayfold {

void TConsoleHost::PrintLine(std::string_view caption, std::string_view text)
{
    std::string line(caption);
    line += ": ";
    for (const char c : text)
        line += (c == '\r' || c == '\n') ? ' ' : c;
    line += '\n';
    WriteText(err_, line);
}

void TConsoleHost::ShowMessage(std::string_view text) { PrintLine(messages::kApplicationCaption, text); }

void TConsoleHost::ShowError(std::string_view message) { PrintLine(messages::kApplicationCaption, message); }

bool TConsoleHost::ConfirmOkCancel(std::string_view caption, std::string_view text)
{
    PrintLine(caption, text);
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

int RunHeadless(const std::vector<std::string>& arguments, const TEnvironment& environment,
                const TSettingsLocation& settings)
{
    if (arguments.empty()) {
        WriteText(stderr, messages::kHeadlessUsage);
        return 2;
    }
    const std::vector<std::string> paths = CommandLinePaths(arguments);

    TOptions options;
    TConsoleHost host(options, stdin, stderr, StandardInputIsTerminal());
    bool allConverted = false;
    if (LoadSettingsAtStart(settings, options, host))
        allConverted = ConvertFiles(paths, host, environment).AllConverted;
    SaveSettingsAtClose(settings, options, host);
    return allConverted ? 0 : 1;
}

} // namespace wayfold
