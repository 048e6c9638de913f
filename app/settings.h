// The three options saved between starts: three lines of one integer each, in a
// file named like the executable with the extension ".ini".
#pragma once

#include "runtime/conversion_host.h"

#include <string>

namespace wayfold {

// Sets the options from the file's values as they are read: line 1 checks the
// datum shift when 1, line 2 selects the style (clamped to -1..1), line 3 checks
// the zero altitude when 1; a missing value counts as 0. Text that is no
// integer raises the input/output error, after the values before it took effect.
// A missing file leaves the options as they are.
void ReadSettings(const std::string& path, TOptions& options);

void WriteSettings(const std::string& path, const TOptions& options);

// Where the settings live: beside the executable, where its folder can be
// written; otherwise in the user's configuration folder.
struct TSettingsLocation {
    std::string BesideExecutable;
    std::string UserConfig;

    // The file read at start: the one beside the executable when present.
    std::string ForReading() const;
    // The file written at close; creates the configuration folder if needed.
    std::string ForWriting() const;
};

// `executablePath` is the running program's full path; `configHome` the user's
// configuration folder ($XDG_CONFIG_HOME, or ~/.config).
TSettingsLocation LocateSettings(const std::string& executablePath, const std::string& configHome);

// The running program's path and the user's configuration folder.
std::string ExecutablePath();
std::string UserConfigHome();

} // namespace wayfold
