#include "qt/display_probe.h"

#include "runtime/environment.h"
#include "runtime/text.h"

#include <QDir>
#include <QLibraryInfo>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

namespace wayfold {
namespace {

// A display that accepts the connection and never answers (a stopped X
// server, an X11 forwarding whose client is gone) is given this long.
constexpr auto kAnswerWithin = std::chrono::seconds(1);

// The X server named by DISPLAY accepts us (authorisation included), within
// the time given. xcb_connect cannot be given a time: it runs on a thread of
// its own, left behind where the server never answers (the process goes on
// headless, and ends with it).
bool XDisplayAnswers()
{
    if (!NonEmptyVariable("DISPLAY"))
        return false;
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> answered = answer->get_future();
    std::thread([answer] {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        const bool answers = xcb_connection_has_error(connection) == 0;
        xcb_disconnect(connection);
        answer->set_value(answers);
    }).detach();
    return answered.wait_for(kAnswerWithin) == std::future_status::ready && answered.get();
}

// Waits for `size` bytes from `fd` until `deadline`.
bool ReceivedWithin(int fd, std::size_t size, std::chrono::steady_clock::time_point deadline)
{
    char bytes[64];
    std::size_t received = 0;
    while (received < size) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return false;
        const ssize_t got = ::recv(fd, bytes, std::min(sizeof bytes, size - received), 0);
        if (got <= 0)
            return false;
        received += static_cast<std::size_t>(got);
    }
    return true;
}

// The compositor's socket named by WAYLAND_DISPLAY accepts a connection and
// answers a round trip within the time given: wl_display.sync (object 1,
// request 0, a new callback 2), answered by the callback's "done" event
// (12 bytes).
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
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWithin;
    const std::uint32_t sync[] = {1, 12u << 16 | 0, 2};
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
        && ::send(fd, sync, sizeof sync, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof sync)
        && ReceivedWithin(fd, 12, deadline);
    ::close(fd);
    return answers;
}

bool QtHasWaylandPlatform()
{
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
    return !platforms.entryList({"libqwayland*"}, QDir::Files).isEmpty();
}

std::string_view WithoutBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A platform chosen by hand: Qt tries each of a list ("wayland;xcb") in turn,
// a name perhaps followed by its arguments ("xcb:display=:1"), in any case
// ("XCB"), and ends the process where none starts. X11 and Wayland are
// probed as when nothing is chosen, whatever the case and blanks around
// them; any other platform (offscreen, vnc, eglfs) is taken as it stands,
// and where it cannot start, the application's start hands over to the
// headless batch (qt/platform_start.h).
TDisplay ChosenPlatformDisplay(std::string_view platforms)
{
    while (!platforms.empty()) {
        const std::size_t end = std::min(platforms.find(';'), platforms.size());
        const std::string_view entry = platforms.substr(0, end);
        platforms.remove_prefix(std::min(end + 1, platforms.size()));
        const std::string name = ToLowerAscii(WithoutBlanks(entry.substr(0, entry.find(':'))));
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
