// Program entry of the headless batch alone: the Linux program built without
// a window, and on Windows the console program wayfold-cli.exe beside the
// window's wayfold.exe.
#include "app/command_line.h"
#include "app/headless.h"
#include "app/program_seams.h"
#include "app/settings.h"
#include "runtime/console.h"
#include "runtime/environment.h"
#include "runtime/running_program.h"

int main(int argc, char** argv)
{
    using namespace wayfold;
    SearchLibrariesOnlyInSystemFolder();
    AnnounceRunning();
    const TCommandLine commandLine = ParseCommandLine(CommandLineArguments(argc, argv), SlashHelpIsCustomary());
    // The same settings file as the window's, whatever this program is called.
    const int status = RunHeadless(commandLine, ProgramName(), WithProgramSeams(ReadSystemEnvironment()),
                                   ProgramSettings(WAYFOLD_SETTINGS_BESIDE_PROGRAM, "wayfold"));
    KeepTheConsoleForReading();
    return status;
}
