// What the application's parts show and ask through: the boxes of a window
// (or their lines on a terminal), and the host of a run of conversions.
#pragma once

#include "conversion/conversion_host.h"

#include <string_view>

namespace wayfold {

// The boxes a window shows, and all that reading and saving the settings
// need. A window is no conversion host: only a run's host is.
class TMessageBoxes {
public:
    virtual ~TMessageBoxes() = default;
    // An information box with one OK button.
    virtual void ShowMessage(std::string_view text) = 0;
    // A box with OK and Cancel and no icon; true only for OK.
    virtual bool ConfirmOkCancel(std::string_view caption, std::string_view text) = 0;
    // An error box with the error's own message.
    virtual void ShowError(std::string_view message) = 0;
};

// The host of a run of conversions (a window's worker, the console): the
// conversions' host, plus the run's top-level error report.
class TApplicationHost : public TConversionHost {
public:
    virtual void ShowError(std::string_view message) = 0;
    // The file the run is on, as the user named it (UTF-8); empty between
    // files. A console names it in every line it prints, a window does not.
    virtual void SetCurrentFile(std::string_view) {}
};

} // namespace wayfold
