#pragma once

#include "track2kml/record_context.h"
#include "kml/track_point.h"

#include <string_view>

namespace wayfold {

// Reads an RMC, GGA, GNS or "$PTNL,GGK" sentence into the point. RMC is read
// only while the file holds no GGA or GNS sentence. Numbers use ".".
void ReadNmeaSentence(std::string_view line, const TRecordContext& context, TTrackPoint& point);

} // namespace wayfold
