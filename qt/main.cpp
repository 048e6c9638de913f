// Program entry of the Linux window, wayfold-window, which `wayfold` starts
// where a display may answer: the window where one does, the headless batch
// where none can be opened after all. It keeps the settings of `wayfold`.
#include "app/command_line.h"
#include "app/headless.h"
#include "app/program_seams.h"
#include "app/settings.h"
#include "qt/display_probe.h"
#include "qt/main_window.h"
#include "qt/platform_start.h"
#include "runtime/console.h"
#include "runtime/environment.h"
#include "runtime/interruption.h"

#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>

#include <cstdlib>
#include <memory>

namespace {

// The window while it lives, for the end of the process that Qt makes
// itself when its display goes: exit(1), which runs only what atexit holds.
wayfold::TMainWindow* liveWindow = nullptr;

void EndTheSessionOnExit()
{
    if (liveWindow)
        liveWindow->EndWithoutDisplay();
}

} // namespace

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

    const std::unique_ptr<QApplication> application = StartApplication(argc, argv);
    const auto dialogs = MakeMessageBoxDialogs();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/wayfold.svg")));
    QApplication::setDesktopFileName(QStringLiteral("wayfold"));
    // The window, and with it any run's worker, is gone before the program
    // ends by a signal it caught.
    int status = 0;
    {
        TMainWindow window(*dialogs, environment, settings);
        // A signal that would end the program (SIGTERM from the system, SIGHUP
        // from a closed terminal) ends the session instead: nothing is left
        // behind, the options are kept, and then the program ends by it.
        CatchInterruptions();
        std::unique_ptr<QSocketNotifier> interruption;
        if (InterruptionNotifier() >= 0) {
            interruption = std::make_unique<QSocketNotifier>(InterruptionNotifier(), QSocketNotifier::Read);
            QObject::connect(interruption.get(), &QSocketNotifier::activated, &window, [&] {
                interruption->setEnabled(false);
                window.EndByInterruption();
            });
        }
        // An X server that dies during a run left its temporary file behind.
        liveWindow = &window;
        std::atexit(EndTheSessionOnExit);
        window.Start(commandLine.Files);
        window.show();
        status = application->exec();
        liveWindow = nullptr;
    }
    return Interrupted() ? EndAsInterrupted() : status;
}
