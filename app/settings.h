// The four options saved between starts: four lines of one integer each, in a
// file named like the executable with the extension ".ini". A file of an
// older Wayfold has three (the times then read as off); an older Wayfold
// reading four ignores the last.
#pragma once

#include "app/options.h"

#include <optional>
#include <string>
#include <string_view>

namespace wayfold {

// Sets the options from the file's values as they are read: line 1 checks the
// datum shift when 1, line 2 selects the display form's item (0 line, 1 or more
// point, a negative value none), line 3 checks the zero altitude when 1,
// line 4 turns the times on when 1; a missing value counts as 0. Text that
// is no integer raises the input/output error, after the values before it
// took effect (on line 4, which older files may hold anything on, it is off).
// A missing file, or a folder of that name, leaves the options as they are:
// false, where a file was read: true.
bool ReadSettings(const std::string& path, TOptions& options);

// Replaces the file; where the path is a symbolic link, the file it leads to.
void WriteSettings(const std::string& path, const TOptions& options);

// Where the settings live. Where the program's folder can be written, the file
// beside the program is written; otherwise the user's own file. The start
// reads whichever of the two exists, and where both do, the one that is
// written (until the user's exists, a file beside the program in a folder that
// cannot be written gives the starting values: a packager's defaults). The
// file that is written is always the one read at the next start.
struct TSettingsLocation {
    std::string BesideExecutable;
    std::string UserConfig;
    // Whether the program's folder can be written, asked of the system only
    // where a choice depends on it: the question creates a file there, and
    // Controlled Folder Access notifies the user of each try in Documents or
    // on the Desktop. Unasked until then.
    mutable std::optional<bool> BesideIsWritable;

    // False where there is no place at all: an installed program whose
    // user has no home (a system service). Then no file is read or written,
    // and the options are the defaults and the command line's.
    bool Exists() const { return !BesideExecutable.empty() || !UserConfig.empty(); }

    std::string ForReading() const;
    // The file that is written.
    std::string Written() const;
    // As Written(), creating the user's configuration folder where that file
    // is chosen (and the configuration home above it, never a home); raises
    // the input/output error naming the folder that cannot be made.
    std::string ForWriting() const;
};

// `executablePath` is the running program's full path (empty when unknown);
// `configHome` the user's configuration folder ($XDG_CONFIG_HOME, or
// ~/.config; %APPDATA% on Windows). Whether the program's folder can be
// written is the system's answer for this process, not a reading of its mode
// bits.
TSettingsLocation LocateSettings(const std::string& executablePath, const std::string& configHome);

// Where this program keeps its settings. A portable program (`besideProgram`)
// keeps them beside itself where its folder can be written; an installed one
// only in the user's folder. The file is named after `programName` where
// given (the console program shares the window's file), else after the
// executable itself.
TSettingsLocation ProgramSettings(bool besideProgram, std::string_view programName = {});

} // namespace wayfold
