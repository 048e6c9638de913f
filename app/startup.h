// Start-up and close of the program, shared by the window and the headless
// batch: the settings are read first, then the command-line files converted.
#pragma once

#include "app/application_host.h"
#include "app/intake.h"
#include "app/settings.h"

#include <string>
#include <vector>

namespace wayfold {

struct TStartupResult {
    bool SettingsRead = false; // false: the error was shown and nothing converted
    TIntakeResult Intake;      // of the command-line files
};

// Reads the settings into `options` (the values read before an error keep
// their effect), then converts `paths` when the settings could be read.
TStartupResult RunStartup(const TSettingsLocation& settings, TOptions& options,
                          const std::vector<std::string>& paths, TApplicationHost& host,
                          const TEnvironment& environment);

// Saves the options; a failure is shown, and the close goes on.
bool SaveSettingsAtClose(const TSettingsLocation& settings, const TOptions& options,
                         TApplicationHost& host);

} // namespace wayfold
