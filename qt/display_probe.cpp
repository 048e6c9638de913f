#include "qt/display_probe.h"

#include "runtime/environment.h"

#include <QDir>
#include <QLibraryInfo>
#include <QStringList>

#include <algorithm>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace wayfold {
namespace {

// The X server named by DISPLAY accepts us (authorisation included).
bool XDisplayAnswers()
{
    if (!NonEmptyVariable("DISPLAY"))
        return false;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

// The compositor's socket named by WAYLAND_DISPLAY accepts a connection.
bool WaylandAnswers()
{
    const char* display = NonEmptyVariable("WAYLAND_DISPLAY");
    if (!display)
        return false;
    std::string path = display;
    if (path[0] != '/') {
        const char* runtime = NonEmptyVariable("XDG_RUNTIME_DIR");
        if (!runtime)
            return false;
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    path.copy(address.sun_path, path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

bool QtHasWaylandPlatform()
{
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
    return !platforms.entryList({"libqwayland*"}, QDir::Files).isEmpty();
}

// A platform chosen by hand: Qt tries each of a list ("wayland;xcb") in turn,
// a name perhaps followed by its arguments ("xcb:display=:1"), and ends the
// process where none starts. X11 and Wayland are probed as when nothing is
// chosen; any other platform (offscreen, vnc, eglfs) is taken as it stands.
TDisplay ChosenPlatformDisplay(std::string_view platforms)
{
    while (!platforms.empty()) {
        const std::size_t end = std::min(platforms.find(';'), platforms.size());
        const std::string_view entry = platforms.substr(0, end);
        platforms.remove_prefix(std::min(end + 1, platforms.size()));
        const std::string_view name = entry.substr(0, entry.find(':'));
        if (name == "xcb") {
            if (XDisplayAnswers())
                return TDisplay::Default;
        } else if (name.starts_with("wayland")) {
            if (WaylandAnswers() && QtHasWaylandPlatform())
                return TDisplay::Default;
        } else if (!name.empty()) {
            return TDisplay::Default;
        }
    }
    return TDisplay::None;
}

} // namespace

TDisplay FindDisplay()
{
    if (const char* platforms = NonEmptyVariable("QT_QPA_PLATFORM"))
        return ChosenPlatformDisplay(platforms);
    if (XDisplayAnswers())
        return TDisplay::Default;
    if (WaylandAnswers() && QtHasWaylandPlatform())
        return TDisplay::Wayland;
    return TDisplay::None;
}

} // namespace wayfold
