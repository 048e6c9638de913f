// Qt's platform started, or the headless batch where it cannot start. Qt
// ends the process (qFatal, status 134) where the platform QT_QPA_PLATFORM
// names cannot start: "XCB" or "wayland" without a display, eglfs without a
// DRM device, a name it has no plugin for; linuxfb without a framebuffer
// starts with no screen, and ends at the window.
#pragma once

#include <QApplication>

#include <memory>

namespace wayfold {

// The application on its platform. Where the platform cannot start, the
// process goes on as the headless batch: this program again, given
// "--headless" before its arguments `argv`. What Qt says while it tries is
// held back, and said only once the platform has started.
std::unique_ptr<QApplication> StartApplication(int& argc, char** argv);

} // namespace wayfold
