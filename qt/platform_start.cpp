#include "qt/platform_start.h"

#include "runtime/file_system.h"
#include "runtime/running_program.h"

#include <QScreen>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace wayfold {
namespace {

struct THeldMessage {
    QtMsgType Type;
    std::string Category;
    QString Text;
};

// The message handler is a plain function: what it needs lives here, for
// the time the application is being made only.
char** startingArguments = nullptr;
QtMessageHandler previousHandler = nullptr;
std::vector<THeldMessage>* heldMessages = nullptr;

void HandOverToTheHeadlessBatch()
{
    std::vector<char*> arguments{startingArguments[0], const_cast<char*>("--headless")};
    for (char** argument = startingArguments + 1; *argument; ++argument)
        arguments.push_back(*argument);
    arguments.push_back(nullptr);
    std::fflush(nullptr);
    const std::string self = ExecutablePath();
    if (!self.empty())
        ReplaceProgram(self, arguments.data());
}

std::mutex holding; // a plugin's thread may speak too

void HoldWhileStarting(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const std::lock_guard lock(holding);
    if (!heldMessages) { // the platform has started meanwhile
        previousHandler(type, context, text);
        return;
    }
    if (type != QtFatalMsg) {
        heldMessages->push_back({type, context.category ? context.category : "", text});
        return;
    }
    HandOverToTheHeadlessBatch();
    // Where it could not be handed over, Qt ends the process, and says why.
    for (const THeldMessage& held : *heldMessages)
        previousHandler(held.Type, QMessageLogContext(nullptr, 0, nullptr, held.Category.c_str()), held.Text);
    previousHandler(type, context, text);
}

} // namespace

std::unique_ptr<QApplication> StartApplication(int& argc, char** argv)
{
    std::vector<THeldMessage> held;
    startingArguments = argv;
    heldMessages = &held;
    previousHandler = qInstallMessageHandler(HoldWhileStarting);
    auto application = std::make_unique<QApplication>(argc, argv);
    // linuxfb without a framebuffer starts with no screen, and Qt ends the
    // process at the window's making.
    if (!QGuiApplication::primaryScreen())
        HandOverToTheHeadlessBatch();
    qInstallMessageHandler(previousHandler);
    {
        const std::lock_guard lock(holding);
        heldMessages = nullptr;
    }
    for (const THeldMessage& message : held)
        qt_message_output(message.Type, QMessageLogContext(nullptr, 0, nullptr, message.Category.c_str()),
                          message.Text);
    return application;
}

} // namespace wayfold
