// One FIT file (a watch's or bike computer's activity, course or saved
// locations) turned into one KML document beside it.
#pragma once

#include "conversion/conversion_host.h"
#include "conversion/input_file.h"
#include "conversion/options.h"
#include "runtime/environment.h"

#include <cstdint>

namespace wayfold {

// What the conversion found besides its positions: a damaged file (cut
// short, a wrong CRC, a message past its data) gives what it holds, and
// the caller says so.
struct TFitReport {
    bool Damaged = false;
    std::uint64_t Positions = 0; // written to the document
};

// As a GPX document: asks before replacing an existing ".kml" twin, and
// writes the document only when it holds a position; with altitudes kept, a
// file whose lowest altitude is below 0 m is read a second time to write it
// lifted. FIT is WGS 84 by definition: the datum shift is never applied.
// NotFit where the bytes are no FIT file (nothing is written). Errors travel
// to the caller: InOutError for a file operation.
TConversionOutcome ConvertFitToKml(const TInputFile& file, const TConversionOptions& options, TConversionHost& host,
                                   const TEnvironment& environment, TFitReport* report = nullptr);

} // namespace wayfold
