// Start-up and close of the program, shared by the window and the headless
// batch: the settings are read first, then the command-line files converted.
#pragma once

#include "app/application_host.h"
#include "app/options.h"
#include "app/settings.h"

#include <string>
#include <vector>

namespace wayfold {

// Reads the settings into `options`; the values read before an error keep
// their effect. An error is shown (the file's name decoded from
// `fileNames`), and then nothing of the command line may be converted: the
// result is false.
bool LoadSettingsAtStart(const TSettingsLocation& settings, TOptions& options, TMessageBoxes& boxes,
                         const TCodePage& fileNames);

// Saves the options; a failure is shown, and the close goes on.
bool SaveSettingsAtClose(const TSettingsLocation& settings, const TOptions& options, TMessageBoxes& boxes,
                         const TCodePage& fileNames);

} // namespace wayfold
