// One track log turned into one KML document beside it.
#pragma once

#include "conversion/conversion_frame.h"

namespace wayfold {

// A track log (NMEA, RAW, CSV or POT, told by its lines) to a ".kml" twin:
// pre-scans the log for GGA/GNS sentences (up to the first one, or with
// altitudes kept through the whole log for their lowest altitude), reads its
// records, and writes the document only when it is complete and holds a
// point. Its errors: ConversionError for a refused number, InOutError for a
// file operation.
extern const TFormat kTrackLogToKml;

} // namespace wayfold
