/*
 * Picks the conversion for a path by its extension alone, without opening the file; a linear
 * search with a fallback row gives every path an answer.
 */
#include "app/formats.h"

#include "app/messages.h"
#include "fit2kml/conversion_run.h"
#include "gpx2kml/conversion_run.h"
#include "kml2pot/conversion_run.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "track2kml/conversion_run.h"

#include <string>

namespace wayfold {
namespace {

// Keep extensions in lower case: the path's is lowered before an exact comparison, so ".KML" here
// would never match.
constexpr TFormatRow kFormats[] = {
    {".kml", kKmlToPot, messages::kNoDatumShiftForKml},
    {".kmz", kKmzToPot, messages::kNoDatumShiftForKml},
    {".gpx", kGpxToKml, messages::kNoDatumShiftForGpx}, // WGS 84 by definition
    {".fit", kFitToKml, messages::kNoDatumShiftForFit}, // WGS 84 by definition
};
constexpr TFormatRow kTrackLogs{"", kTrackLogToKml, ""};

} // namespace

const TFormatRow& FormatOf(std::string_view path)
{
    const std::string extension = ToLowerAscii(Extension(path));
    for (const TFormatRow& row : kFormats)
        if (row.Extension == extension)
            return row;
    return kTrackLogs;
}

} // namespace wayfold
