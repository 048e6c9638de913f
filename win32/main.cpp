// Program entry of the Windows window, wayfold.exe.
#include "app/command_line.h"
#include "app/intake_rules.h"
#include "app/messages.h"
#include "app/program_seams.h"
#include "app/settings.h"
#include "runtime/console.h"
#include "runtime/environment.h"
#include "runtime/file_system.h"
#include "runtime/paths.h"
#include "runtime/running_program.h"
#include "runtime/windows_text.h"
#include "win32/main_window.h"

#include <string>

namespace {

// The window program has no console: what the console program prints goes
// into a box, which points scripts to wayfold-cli.exe.
int UsageBox(const std::string& text, UINT icon, int status)
{
    using namespace wayfold;
    MessageBoxW(nullptr, WidenWithCrLf(text).c_str(), Widen(messages::kApplicationCaption).c_str(), MB_OK | icon);
    return status;
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    using namespace wayfold;
    SearchLibrariesOnlyInSystemFolder();
    AnnounceRunning();
    const TCommandLine commandLine = ParseCommandLine(CommandLineArguments(0, nullptr), true);
    const std::string usage = std::string(messages::kUseTheConsoleProgram) + UsageText("wayfold-cli");
    switch (commandLine.Action) {
    case TCommandLine::TAction::Help:
        return UsageBox(usage, MB_ICONINFORMATION, 0);
    case TCommandLine::TAction::Version:
        return UsageBox(VersionText(), MB_ICONINFORMATION, 0);
    case TCommandLine::TAction::UsageError:
        return UsageBox(std::string(messages::kUnknownOption) + commandLine.UnknownOption + "\n\n" + usage,
                        MB_ICONERROR, 2);
    case TCommandLine::TAction::Convert:
        break;
    }
    if (commandLine.IsScript())
        return UsageBox(usage, MB_ICONERROR, 2);

    // The taskbar button's progress is a COM object of the shell.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    TIntakeRules rules;
    // What the window is given out of an opened zip lies there (the console
    // program converts wherever a script says).
    rules.ArchiveViewerFolder = ArchiveViewerFolder(TemporaryFolder(), UserProfileFolder());
    // A file opened from the Recycle Bin, or from a mail or a web page
    // (Outlook's "Open with" runs it from the cache).
    rules.HiddenFolderNames = {"$Recycle.Bin", "INetCache", "Temporary Internet Files"};
    TMainWindow window(WithProgramSeams(ReadSystemEnvironment()), ProgramSettings(WAYFOLD_SETTINGS_BESIDE_PROGRAM),
                       std::move(rules));
    if (!window.Create(instance))
        return 1;
    window.Start(commandLine.Files, show);
    return window.Run();
}
