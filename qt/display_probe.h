// Whether the window can be shown at all, found out before the toolkit starts:
// Qt ends the process when its display cannot be opened, and a stale DISPLAY
// (after ssh, say) must leave the headless batch working.
#pragma once

namespace wayfold {

enum class TDisplay {
    None,    // no display answers: run headless
    Default, // let Qt choose, as it would on its own
    Wayland, // only a Wayland compositor answers, and Qt can speak to it
};

// An X display or a Wayland compositor must accept a connection and answer
// within about a second, also where QT_QPA_PLATFORM chooses xcb or wayland
// by hand (in any case); another platform chosen there (offscreen, vnc) is
// taken as it stands.
TDisplay FindDisplay();

} // namespace wayfold
