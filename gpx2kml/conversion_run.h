// One GPX document turned into one KML document beside it.
#pragma once

#include "conversion/conversion_frame.h"

namespace wayfold {

// As a track log: a ".kml" twin, written only when it is complete and holds
// a position. With altitudes kept, a document whose lowest "ele" is below
// 0 m is read a second time to write it lifted. GPX is WGS 84 by
// definition: the datum shift is never applied. Its errors: ConversionError
// for a refused number, InOutError for a file operation.
extern const TFormat kGpxToKml;

} // namespace wayfold
