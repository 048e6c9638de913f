// The program's command line: options for scripts, and the files. Explorer's
// Send To and file managers pass full paths, which never begin with "-", so
// every argument that is not an option is a file, as it always was.
#pragma once

#include "app/options.h"
#include "conversion/input_file.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold {

// How the overwrite question is answered: asked (on a terminal; Cancel
// without one), or answered for the whole run.
enum class TOverwriteAnswer { Ask, Yes, No };

struct TCommandLine {
    enum class TAction { Convert, Help, Version, UsageError };
    TAction Action = TAction::Convert;
    std::string UnknownOption; // for a usage error

    std::vector<std::string> Files; // in the order given
    // The options of this run, over the settings file's; never saved.
    std::optional<bool> ShiftTokyoDatum;
    std::optional<TDisplayForm> Form;
    std::optional<bool> FlattenAltitudes;
    std::optional<bool> WriteTimes;
    TOverwriteAnswer Overwrite = TOverwriteAnswer::Ask;
    bool Headless = false; // --headless

    // A script's run, not a user's at a desktop: help, the version, a usage
    // error, or any option of the run. Such a run has no window. "--" alone
    // is none: it only lets a file's name begin with "-".
    bool IsScript() const;

    // The settings' options with this run's on top.
    TOptions Apply(TOptions options) const;
};

// "-h", "--help" (and "/?" where `slashHelp`), "--version", the run's
// options, and "--", after which every argument is a file. An unknown option
// is a usage error naming it; the last of two options that contradict wins.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments, bool slashHelp);

// Every file the arguments name, as the conversions take them: wildcards
// expanded where the shell leaves that to the program (Windows), and on
// Windows, whose file names ignore case, the output's name lower-cased.
std::vector<TInputFile> CommandLineFiles(const std::vector<std::string>& arguments);

// The usage text for `program` ("wayfold", "wayfold-cli"), in Japanese and English.
std::string UsageText(std::string_view program);
// "Wayfold <version>", the one version number the build has.
std::string VersionText();

// This program's name for the usage: its executable's, without extension.
std::string ProgramName();

} // namespace wayfold
