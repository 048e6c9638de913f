/*
 * Sorts the program's arguments into options and file names, and builds the help and version
 * texts. ParseCommandLine only classifies strings: it opens no file and shows nothing, leaving an
 * error in Action and UnknownOption for its caller. Wildcards stay unexpanded in Files, since
 * CommandLineFiles does that step, and Apply lays the parsed options over the settings.
 */
#include "app/command_line.h"

#include "app/messages.h"
#include "runtime/file_system.h"
#include "runtime/paths.h"
#include "runtime/text.h"

namespace wayfold {

TOptions TCommandLine::Apply(TOptions options) const
{
    // Tests whether the option was given, not its value: "--no-datum" holds false and still
    // overrides a setting of true.
    if (ShiftTokyoDatum)
        options.Conversion.ShiftTokyoDatum = *ShiftTokyoDatum;
    if (Form)
        options.SelectForm(Form);
    if (FlattenAltitudes)
        options.Conversion.FlattenAltitudes = *FlattenAltitudes;
    if (WriteTimes)
        options.Conversion.WriteTimes = *WriteTimes;
    return options;
}

bool TCommandLine::IsScript() const
{
    // A set optional counts even when it holds false, so "--no-times" alone makes a script's run.
    return Action != TAction::Convert || ShiftTokyoDatum || Form || FlattenAltitudes || WriteTimes
        || Overwrite != TOverwriteAnswer::Ask || Headless;
}

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments, bool slashHelp)
{
    TCommandLine line;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        // "-" alone names a file, as it does for other converters' outputs.
        if (optionsEnded || argument.size() < 2 || (argument[0] != '-' && !(slashHelp && argument == "/?"))) {
            // An empty argument lands here too, and so does "/?" without slashHelp.
            line.Files.push_back(argument);
            continue;
        }
        // A second "--" is a file, as optionsEnded is then set. Help beats the version in either
        // order, and short options do not combine: "-hy" is unknown.
        if (argument == "--")
            optionsEnded = true;
        else if (argument == "-h" || argument == "--help" || argument == "/?")
            line.Action = TCommandLine::TAction::Help;
        else if (argument == "--version")
            line.Action = line.Action == TCommandLine::TAction::Help ? line.Action : TCommandLine::TAction::Version;
        else if (argument == "--datum" || argument == "--no-datum")
            line.ShiftTokyoDatum = argument == "--datum";
        else if (argument == "--line" || argument == "--points")
            line.Form = argument == "--line" ? TDisplayForm::Line : TDisplayForm::Point;
        else if (argument == "--flatten" || argument == "--keep-altitude")
            line.FlattenAltitudes = argument == "--flatten";
        else if (argument == "--times" || argument == "--no-times")
            line.WriteTimes = argument == "--times";
        else if (argument == "-y" || argument == "--yes")
            line.Overwrite = TOverwriteAnswer::Yes;
        else if (argument == "--no")
            line.Overwrite = TOverwriteAnswer::No;
        else if (argument == "--headless")
            line.Headless = true;
        else if (line.UnknownOption.empty())
            line.UnknownOption = argument;
    }
    // An unknown option is an error whatever else was asked.
    if (!line.UnknownOption.empty())
        line.Action = TCommandLine::TAction::UsageError;
    return line;
}

std::vector<TInputFile> CommandLineFiles(const std::vector<std::string>& arguments)
{
    std::vector<TInputFile> files;
    // Matches take their argument's place in the order, and duplicates are not removed here.
    for (const std::string& argument : arguments)
        for (std::string& path : FilesMatching(argument))
            files.emplace_back(std::move(path), FileNamesIgnoreCase());
    return files;
}

std::string UsageText(std::string_view program)
{
    std::string text;
    // Every '@' in the usage text becomes the program's name, so that text cannot show a literal
    // one.
    for (const char c : messages::kUsage) {
        if (c == '@')
            text += program;
        else
            text += c;
    }
    return text;
}

std::string ProgramName()
{
    const std::string executable = ExecutablePath();
    return executable.empty() ? std::string("wayfold") : std::string(BaseName(executable));
}

std::string VersionText() { return std::string("Wayfold ") + WAYFOLD_VERSION + "\n"; }

} // namespace wayfold
