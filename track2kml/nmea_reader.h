#pragma once

#include "runtime/padded_text.h"
#include "track2kml/record_context.h"
#include "track2kml/record_point.h"

#include <string_view>

namespace wayfold {

// Reads an RMC, GGA, GNS or "$PTNL,GGK" sentence into the point. RMC is read
// only while the file holds no GGA or GNS sentence. Numbers use ".".
void ReadNmeaSentence(TPaddedView line, const TRecordContext& context, TRecordPoint& point);

} // namespace wayfold
