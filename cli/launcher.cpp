// Program entry of `wayfold` on Linux. A script's run, or one without a
// display, converts headless here without loading the toolkit; where a
// display may answer and no option asks for a script, the window program
// (wayfold-window, beside this program or in its libexec folder once
// installed) takes over the process, probes the display and opens the window.
#include "app/command_line.h"
#include "app/headless.h"
#include "app/program_seams.h"
#include "app/settings.h"
#include "runtime/console.h"
#include "runtime/environment.h"
#include "runtime/file_system.h"
#include "runtime/paths.h"
#include "runtime/running_program.h"
#include "runtime/text.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Whether a Qt platform (QT_QPA_PLATFORM's value: a name, options after ":",
// further platforms to try after ";") shows its windows to nobody:
// "offscreen" and "minimal", in any case.
bool QtPlatformShowsNoWindow(std::string_view platform)
{
    const std::string_view first = platform.substr(0, platform.find_first_of(":;"));
    return wayfold::EqualsIgnoringAsciiCase(first, "offscreen") || wayfold::EqualsIgnoringAsciiCase(first, "minimal");
}

bool DisplayMayAnswer()
{
    using wayfold::NonEmptyVariable;
    if (NonEmptyVariable("DISPLAY") || NonEmptyVariable("WAYLAND_DISPLAY"))
        return true;
    // Another platform of Qt's (a framebuffer, VNC) shows the window to
    // someone; offscreen and minimal, common in CI and containers, to nobody,
    // and a box there would wait for a click for ever.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return platform && *platform && !QtPlatformShowsNoWindow(platform);
}

} // namespace

int main(int argc, char** argv)
{
    using namespace wayfold;
    const TCommandLine commandLine = ParseCommandLine(CommandLineArguments(argc, argv), false);
    if (!commandLine.IsScript() && DisplayMayAnswer()) {
        const std::string self = ExecutablePath();
        if (!self.empty()) {
            const std::string window = FolderOf(self) + "/" + WAYFOLD_WINDOW_PROGRAM;
            ReplaceProgram(window, argv);
            // No window program (a copy of this program alone): headless.
        }
    }
    return RunHeadless(commandLine, "wayfold", WithProgramSeams(ReadSystemEnvironment()),
                       ProgramSettings(WAYFOLD_SETTINGS_BESIDE_PROGRAM, "wayfold"));
}
