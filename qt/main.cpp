// Program entry on Linux: the window where a display can be opened, the
// headless batch where none can.
#include "app/command_line.h"
#include "app/headless.h"
#include "app/settings.h"
#include "qt/display_probe.h"
#include "qt/main_window.h"
#include "runtime/console.h"
#include "runtime/environment.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    using namespace wayfold;
    const TEnvironment environment = ReadSystemEnvironment();
    const TCommandLine commandLine = ParseCommandLine(CommandLineArguments(argc, argv), false);
    const TSettingsLocation settings = ProgramSettings(WAYFOLD_SETTINGS_BESIDE_PROGRAM);

    // An option means a script: no window, whatever the display.
    if (commandLine.HasOptions || commandLine.Action != TCommandLine::TAction::Convert)
        return RunHeadless(commandLine, ProgramName(), environment, settings);
    const TDisplay display = FindDisplay();
    if (display == TDisplay::None)
        return RunHeadless(commandLine, ProgramName(), environment, settings);
    if (display == TDisplay::Wayland)
        qputenv("QT_QPA_PLATFORM", "wayland");

    QApplication application(argc, argv);
    const auto dialogs = MakeMessageBoxDialogs();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/wayfold.svg")));
    QApplication::setDesktopFileName(QStringLiteral("wayfold"));
    TMainWindow window(*dialogs, environment, settings);
    window.Start(commandLine.Files);
    window.show();
    return application.exec();
}
