#include "app/intake.h"

#include "app/formats.h"
#include "app/messages.h"
#include "conversion/messages.h"
#include "conversion/refusal.h"
#include "runtime/errors.h"
#include "runtime/messages.h"
#include "runtime/paths.h"
#include "runtime/text.h"

#include <new>

namespace wayfold {

namespace {

// The open tests, then the conversion its format's row calls for.
TConversionOutcome Convert(const TInputFile& file, const TConversionOptions& options, TApplicationHost& host,
                           const TEnvironment& environment, const TIntakeRules& rules)
{
    const std::string& path = file.Path;
    if (rules.Refuses(path))
        return TConversionOutcome::InsideTemporaryFolder;
    // A NUL ends the name for every system call: "a\0.nmea" would open "a",
    // and its output "a\0.kml" be "a" too. No file's name holds one.
    if (path.find('\0') != std::string::npos)
        return TConversionOutcome::CannotOpen;
    // Opened once, and held until the conversion ends.
    TInputFile opened = file;
    opened.Opened = TReadFile::OpenRegular(path);
    if (!opened.Opened)
        return TConversionOutcome::CannotOpen;
    const TFormatRow& format = FormatOf(path);
    if (options.ShiftTokyoDatum && !format.DatumNotice.empty())
        host.ShowMessage(format.DatumNotice);
    return ConvertAs(format.Format, opened, options, host, environment);
}

// The error that ends a batch, as the host shows it. A console's line names
// the file already, so a read error does not name it a second time; a box
// names the file under an error whose text does not (a number that is no
// number). Then how many files after it are left unconverted.
std::string RunEndingMessage(const std::exception& error, const TInputFile& file, std::size_t filesLeft,
                             const TApplicationHost& host, const TCodePage& fileNames)
{
    const auto* inOut = dynamic_cast<const InOutError*>(&error);
    std::string message;
    if (inOut && host.NamesTheCurrentFile() && inOut->Path() == file.Path)
        message = inOut->MessageWithoutPath();
    else
        message = ErrorMessage(error, fileNames);
    if (!inOut && !host.NamesTheCurrentFile()) {
        std::string scratch;
        message += '\n';
        AppendVisible(message, fileNames.Decode(FileName(file.Path), scratch));
    }
    if (filesLeft > 0) {
        // A box has a line for each; a console's one line needs the first
        // sentence ended, or it runs on into the count.
        if (!host.NamesTheCurrentFile())
            message += '\n';
        else if (message.ends_with(')'))
            message += ' ';
        else if (!message.ends_with("。"))
            message += "。";
        message += messages::FilesLeftUnconverted(filesLeft);
    }
    return message;
}

} // namespace

TConversionOutcome ConvertFile(const TInputFile& file, const TConversionOptions& options, TApplicationHost& host,
                               const TEnvironment& environment, const TIntakeRules& rules)
{
    // Shown once the conversion has let go of its input, output and progress.
    TConversionOutcome outcome;
    TRefusal refusal{};
    try {
        outcome = Convert(file, options, host, environment, rules);
    } catch (TRefusal& refused) {
        outcome = TConversionOutcome::Refused;
        refusal = std::move(refused);
    }
    std::string why;
    switch (outcome) {
    case TConversionOutcome::Converted:
    case TConversionOutcome::Declined:
    case TConversionOutcome::OutputInUse: // the host said so as it asked
        return outcome;
    case TConversionOutcome::NoData:
        host.ShowMessage(messages::kNoData);
        return outcome;
    case TConversionOutcome::CannotOpen:
        why = messages::kCannotOpenFile;
        break;
    case TConversionOutcome::InsideTemporaryFolder:
        why = LiesInFolderNamed(file.Path, rules.HiddenFolderNames) ? messages::kInsideRecycleBinOrCache
                                                                    : messages::kInsideTemporaryFolder;
        break;
    case TConversionOutcome::Refused:
        why = messages::Refusal(refusal);
        break;
    case TConversionOutcome::OutputIsTheInput:
        why = messages::kOutputIsTheInput;
        break;
    }
    host.ShowMessage(NamedInBox(why, file, host, environment));
    return outcome;
}

TIntakeResult ConvertFiles(const std::vector<TInputFile>& files, const TConversionOptions& options,
                           TApplicationHost& host, const TEnvironment& environment, const TIntakeRules& rules)
{
    TIntakeResult result;
    std::string scratch;
    for (std::size_t index = 0; index < files.size(); ++index) {
        const TInputFile& file = files[index];
        const TStopLevel stop = host.StopLevel();
        if (stop == TStopLevel::AfterFile) {
            result.AllConverted = false;
            break;
        }
        host.SetCurrentFile(environment.FileNameCodePage.Decode(file.Path, scratch));
        try {
            if (stop == TStopLevel::Now)
                throw TConversionStopped{};
            if (ConvertFile(file, options, host, environment, rules) != TConversionOutcome::Converted)
                result.AllConverted = false;
        } catch (const TConversionStopped&) {
            result.Stopped = true;
            result.AllConverted = false;
            break;
        } catch (const std::exception& error) {
            // A read or write that a stop cut short fails; the run stopped.
            if (host.StopsNow()) {
                result.Stopped = true;
                result.AllConverted = false;
                break;
            }
            // A fault of the program's own, a standard library's exception:
            // said as the program's read error naming the file, never in
            // the library's words.
            const bool expected =
                dynamic_cast<const InOutError*>(&error) || dynamic_cast<const ConversionError*>(&error);
            const InOutError unexpected(file.Path, messages::kCannotRead,
                                        dynamic_cast<const std::bad_alloc*>(&error) ? messages::kOutOfMemory
                                                                                    : messages::kUnexpectedFault);
            host.ShowError(RunEndingMessage(expected ? error : unexpected, file, files.size() - index - 1, host,
                                            environment.FileNameCodePage));
            result.Completed = false;
            result.AllConverted = false;
            break;
        }
    }
    // A stop that came once the last file was made ends the batch as any
    // stop does; that file stays converted.
    if (result.Completed && !result.Stopped && host.StopsNow())
        result.Stopped = true;
    host.SetCurrentFile({});
    return result;
}

} // namespace wayfold
