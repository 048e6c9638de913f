#include "app/intake.h"

#include "app/messages.h"
#include "kml2pot/conversion_run.h"
#include "runtime/errors.h"
#include "runtime/file_system.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "track2kml/conversion_run.h"

namespace wayfold {

TConversionOutcome ConvertFile(const TInputFile& file, TApplicationHost& host, const TEnvironment& environment)
{
    const std::string& path = file.Path;
    auto refuse = [&](std::string_view why, TConversionOutcome outcome) {
        std::string scratch;
        std::string message(why);
        message += '\n';
        message += environment.FileNameCodePage.Decode(FileName(path), scratch);
        host.ShowMessage(message);
        return outcome;
    };
    if (IsInsideFolder(path, environment.ArchiveViewerFolder))
        return refuse(messages::kInsideTemporaryFolder, TConversionOutcome::InsideTemporaryFolder);
    if (!CanOpenForReading(path))
        return refuse(messages::kCannotOpenFile, TConversionOutcome::CannotOpen);
    // The options as they are when the file starts, for the whole file.
    const TConversionOptions options = host.Options();
    if (ToLowerAscii(Extension(path)) == ".kml") {
        if (options.ShiftTokyoDatum)
            host.ShowMessage(messages::kNoDatumShiftForKml);
        return ConvertKmlToPot(file, options, host, environment);
    }
    return ConvertTrackToKml(file, options, host, environment);
}

TIntakeResult ConvertFiles(const std::vector<TInputFile>& files, TApplicationHost& host,
                           const TEnvironment& environment, const std::function<bool()>& stop)
{
    TIntakeResult result;
    for (const TInputFile& file : files) {
        if (stop && stop()) {
            result.AllConverted = false;
            break;
        }
        try {
            if (host.StopRequested())
                throw TConversionStopped{};
            if (ConvertFile(file, host, environment) != TConversionOutcome::Converted)
                result.AllConverted = false;
        } catch (const TConversionStopped&) {
            result.Stopped = true;
            result.AllConverted = false;
            break;
        } catch (const std::exception& error) {
            // A read or write that a stop cut short fails; the run stopped.
            if (host.StopRequested()) {
                result.Stopped = true;
                result.AllConverted = false;
                break;
            }
            host.ShowError(ErrorMessage(error, environment.FileNameCodePage));
            result.Completed = false;
            result.AllConverted = false;
            break;
        }
    }
    return result;
}

} // namespace wayfold
