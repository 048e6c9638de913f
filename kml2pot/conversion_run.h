// A KML document to a POT waypoint file beside it: the overwrite question,
// then a scan of the document's coordinates whose records are written as they
// are found. A document in which no position is found writes nothing
// (NoData): an earlier POT stays.
#pragma once

#include "conversion/conversion_frame.h"

namespace wayfold {

extern const TFormat kKmlToPot;

// A KMZ archive's root document (the first ".kml" entry in the archive's
// order) to a POT beside the archive, as the same document would convert as
// a ".kml". Raises TRefusal where the document cannot be taken out of the
// archive.
extern const TFormat kKmzToPot;

} // namespace wayfold
