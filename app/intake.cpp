#include "app/intake.h"

#include "app/messages.h"
#include "conversion/xml_encoding.h"
#include "conversion/messages.h"
#include "fit2kml/conversion_run.h"
#include "gpx2kml/conversion_run.h"
#include "kml2pot/conversion_run.h"
#include "runtime/errors.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "track2kml/conversion_run.h"
#include "zip/zip_archive.h"

namespace wayfold {

namespace {

// A box does not say which file it is about: its message names it (as
// ConvertFile's for the files it did not convert).
std::string NamedInBox(std::string_view why, const TInputFile& file, const TApplicationHost& host,
                       const TEnvironment& environment)
{
    std::string message(why);
    if (!host.NamesTheCurrentFile()) {
        std::string scratch;
        message += '\n';
        AppendVisible(message, environment.FileNameCodePage.Decode(FileName(file.Path), scratch));
    }
    return message;
}

// The open tests, then the conversion its extension calls for.
TConversionOutcome Convert(const TInputFile& file, const TConversionOptions& options, TApplicationHost& host,
                           const TEnvironment& environment)
{
    const std::string& path = file.Path;
    if (IsInSubfolderOf(path, environment.ArchiveViewerFolder)
        || LiesInFolderNamed(path, environment.HiddenFolderNames))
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
    const std::string extension = ToLowerAscii(Extension(path));
    if (extension == ".kml" || extension == ".kmz") {
        if (options.ShiftTokyoDatum)
            host.ShowMessage(messages::kNoDatumShiftForKml);
        return extension == ".kml" ? ConvertKmlToPot(opened, options, host, environment)
                                   : ConvertKmzToPot(opened, options, host, environment);
    }
    if (extension == ".gpx") { // WGS 84 by definition
        if (options.ShiftTokyoDatum)
            host.ShowMessage(messages::kNoDatumShiftForGpx);
        return ConvertGpxToKml(opened, options, host, environment);
    }
    if (extension == ".fit") { // WGS 84 by definition
        if (options.ShiftTokyoDatum)
            host.ShowMessage(messages::kNoDatumShiftForFit);
        TFitReport report;
        const TConversionOutcome outcome = ConvertFitToKml(opened, options, host, environment, &report);
        if (outcome == TConversionOutcome::Converted && report.Damaged)
            host.ShowMessage(NamedInBox(messages::DamagedFit(report.Positions), file, host, environment));
        return outcome;
    }
    return ConvertTrackToKml(opened, options, host, environment);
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
                               const TEnvironment& environment)
{
    // Shown once the conversion has let go of its input, output and progress.
    TConversionOutcome outcome;
    std::string encoding;
    TZipRefusal::TKind refusal{};
    try {
        outcome = Convert(file, options, host, environment);
    } catch (const TUnreadableEncoding& unreadable) {
        outcome = TConversionOutcome::UnreadableEncoding;
        encoding = unreadable.Name;
    } catch (const TZipRefusal& refused) {
        outcome = TConversionOutcome::UnreadableArchive;
        refusal = refused.Kind;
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
        why = LiesInFolderNamed(file.Path, environment.HiddenFolderNames) ? messages::kInsideRecycleBinOrCache
                                                                          : messages::kInsideTemporaryFolder;
        break;
    case TConversionOutcome::OutputIsTheInput:
        why = messages::kOutputIsTheInput;
        break;
    case TConversionOutcome::UnreadableEncoding:
        why = messages::UnreadableEncoding(encoding);
        break;
    case TConversionOutcome::UnreadableArchive:
        why = messages::UnreadableArchive(refusal);
        break;
    case TConversionOutcome::NotFit:
        why = messages::kNotFit;
        break;
    }
    // A box does not say which file it is about: its message names it.
    std::string message(why);
    if (!host.NamesTheCurrentFile()) {
        std::string scratch;
        message += '\n';
        AppendVisible(message, environment.FileNameCodePage.Decode(FileName(file.Path), scratch));
    }
    host.ShowMessage(message);
    return outcome;
}

TIntakeResult ConvertFiles(const std::vector<TInputFile>& files, const TConversionOptions& options,
                           TApplicationHost& host, const TEnvironment& environment)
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
            if (ConvertFile(file, options, host, environment) != TConversionOutcome::Converted)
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
            host.ShowError(RunEndingMessage(error, file, files.size() - index - 1, host, environment.FileNameCodePage));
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
