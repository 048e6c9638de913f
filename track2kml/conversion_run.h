// One track log turned into one KML document beside it.
#pragma once

#include "conversion/conversion_host.h"
#include "conversion/input_file.h"
#include "conversion/options.h"
#include "runtime/environment.h"

#include <string>

namespace wayfold {

// Asks before replacing an existing ".kml" twin, reads the log twice (a
// pre-scan for GGA/GNS sentences and the lowest altitude, then the records),
// and writes the document only when it is complete and holds a point.
// Errors travel to the caller: ConversionError for a refused number,
// InOutError for a file operation.
TConversionOutcome ConvertTrackToKml(const TInputFile& file, const TConversionOptions& options, TConversionHost& host,
                                     const TEnvironment& environment);

} // namespace wayfold
