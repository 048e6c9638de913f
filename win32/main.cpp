// Program entry of the Windows window, wayfold.exe.
#include "app/settings.h"
#include "runtime/console.h"
#include "runtime/environment.h"
#include "win32/main_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    using namespace wayfold;
    TMainWindow window(ReadSystemEnvironment(), ProgramSettings(WAYFOLD_SETTINGS_BESIDE_PROGRAM));
    if (!window.Create(instance))
        return 1;
    window.Start(CommandLineArguments(0, nullptr));
    window.Show(show);
    return window.Run();
}
