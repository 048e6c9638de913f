// One GPX document turned into one KML document beside it.
#pragma once

#include "conversion/conversion_host.h"
#include "conversion/input_file.h"
#include "conversion/options.h"
#include "runtime/environment.h"

namespace wayfold {

// As a track log: asks before replacing an existing ".kml" twin, and writes
// the document only when it is complete and holds a position. With altitudes
// kept, a document whose lowest "ele" is below 0 m is read a second time to
// write it lifted. GPX is WGS 84 by definition: the datum shift is never
// applied.
// Errors travel to the caller: ConversionError for a refused number,
// InOutError for a file operation.
TConversionOutcome ConvertGpxToKml(const TInputFile& file, const TConversionOptions& options, TConversionHost& host,
                                   const TEnvironment& environment);

} // namespace wayfold
