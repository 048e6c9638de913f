// One FIT file (a watch's or bike computer's activity, course or saved
// locations) turned into one KML document beside it.
#pragma once

#include "conversion/conversion_frame.h"

namespace wayfold {

// As a GPX document: asks before replacing an existing ".kml" twin, and
// writes the document only when it holds a position; with altitudes kept, a
// file whose lowest altitude is below 0 m is read a second time to write it
// lifted. FIT is WGS 84 by definition: the datum shift is never applied. A
// damaged file (cut short, a wrong CRC, a message past its data) gives what
// it holds, and says so once converted; one whose bytes are no FIT file is
// refused (TRefusal), nothing written.
extern const TFormat kFitToKml;

} // namespace wayfold
