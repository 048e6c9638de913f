// Program entry of the Linux window, wayfold-window, which `wayfold` starts
// where a display may answer: the window where one does, the headless batch
// where none can be opened after all. It keeps the settings of `wayfold`.
#include "app/command_line.h"
#include "app/headless.h"
#include "app/program_seams.h"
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
    const TEnvironment environment = WithProgramSeams(ReadSystemEnvironment());
    const TCommandLine commandLine = ParseCommandLine(CommandLineArguments(argc, argv), false);
    const TSettingsLocation settings = ProgramSettings(WAYFOLD_SETTINGS_BESIDE_PROGRAM, "wayfold");

    // A script's run has no window, whatever the display.
    if (commandLine.IsScript())
        return RunHeadless(commandLine, "wayfold", environment, settings);
    const TDisplay display = FindDisplay();
    if (display == TDisplay::None)
        return RunHeadless(commandLine, "wayfold", environment, settings);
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
