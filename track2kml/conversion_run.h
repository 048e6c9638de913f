// One track log turned into one KML document beside it.
#pragma once

#include "conversion/conversion_host.h"
#include "conversion/input_file.h"
#include "conversion/options.h"
#include "runtime/environment.h"

#include <string>

namespace wayfold {

// Asks before replacing an existing ".kml" twin, pre-scans the log for
// GGA/GNS sentences (up to the first one, or with altitudes kept through the
// whole log for their lowest altitude), reads its records, and writes the
// document only when it is complete and holds a point.
// Errors travel to the caller: ConversionError for a refused number,
// InOutError for a file operation.
TConversionOutcome ConvertTrackToKml(const TInputFile& file, const TConversionOptions& options, TConversionHost& host,
                                     const TEnvironment& environment);

} // namespace wayfold
