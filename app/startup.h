// Start-up and close of the program, shared by the window and the headless
// batch: the settings are read first, then the command-line files converted.
#pragma once

#include "app/application_host.h"
#include "app/options.h"
#include "app/settings.h"

#include <string>
#include <vector>

namespace wayfold {

// What the settings file holds, as far as the program knows: what the
// start read, then what the close wrote. It decides whether the close writes.
struct TSettingsOnDisk {
    bool Readable = true; // false: the start could not read it, and it is left for the user to see
    std::string ReadFrom; // the file that holds `Values`; empty where none was read
    TOptions Values;
};

// Reads the settings into `options`; the values read before an error keep
// their effect. An error is shown (the file's name decoded from
// `fileNames`), and then nothing of the command line may be converted:
// `Readable` is false.
TSettingsOnDisk LoadSettingsAtStart(const TSettingsLocation& settings, TOptions& options, TMessageBoxes& boxes,
                                    const TCodePage& fileNames);

// Saves the options where they differ from what the file holds, or where
// there is no file (yet, or any more); never over a file the start could not
// read. A failure is shown (false), and the close goes on.
bool SaveSettingsAtClose(const TSettingsLocation& settings, TSettingsOnDisk& onDisk, const TOptions& options,
                         TMessageBoxes& boxes, const TCodePage& fileNames);

} // namespace wayfold
