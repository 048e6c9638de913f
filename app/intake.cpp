#include "app/intake.h"

#include "app/messages.h"
#include "kml2pot/conversion_run.h"
#include "runtime/errors.h"
#include "runtime/file_system.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "track2kml/conversion_run.h"


namespace wayfold {
namespace {

TFileOutcome OutcomeOf(TConversionOutcome outcome)
{
    switch (outcome) {
    case TConversionOutcome::Converted: return TFileOutcome::Converted;
    case TConversionOutcome::Declined: return TFileOutcome::Declined;
    case TConversionOutcome::NoData: return TFileOutcome::NoData;
    }
    return TFileOutcome::Converted;
}

} // namespace

TFileOutcome ConvertFile(const std::string& path, TApplicationHost& host,
                         const TEnvironment& environment)
{
    if (!CanOpenForReading(path)) {
        std::string scratch;
        std::string message(messages::kCannotOpenFile);
        message += '\n';
        message += environment.FileNameCodePage.Decode(FileName(path), scratch);
        host.ShowMessage(message);
        return TFileOutcome::CannotOpen;
    }
    if (ToLowerAscii(Extension(path)) == ".kml") {
        if (host.Options().ShiftTokyoDatum)
            host.ShowMessage(messages::kNoDatumShiftForKml);
        return OutcomeOf(ConvertKmlToPot(path, host, environment));
    }
    return OutcomeOf(ConvertTrackToKml(path, host, environment));
}

TIntakeResult ConvertFiles(const std::vector<std::string>& paths, TApplicationHost& host,
                           const TEnvironment& environment, const std::function<bool()>& stop)
{
    TIntakeResult result;
    for (const std::string& path : paths) {
        if (stop && stop()) {
            result.AllConverted = false;
            break;
        }
        try {
            if (ConvertFile(path, host, environment) != TFileOutcome::Converted)
                result.AllConverted = false;
        } catch (const std::exception& error) {
            host.ShowError(error.what());
            result.Completed = false;
            result.AllConverted = false;
            break;
        }
    }
    return result;
}

} // namespace wayfold
