// Readers of the track-log lines that do not begin with "$". Every record
// reader takes the line as a reader hands it out (under the read-ahead rule of
// runtime/padded_text.h), what the file tells of itself, and the point to fill.
#pragma once

#include "runtime/padded_text.h"
#include "track2kml/record_context.h"
#include "track2kml/record_point.h"

#include <string_view>

namespace wayfold {

// A space-separated receiver log line beginning "RAW"; numbers use the user's
// decimal separator.
void ReadRawRecord(TPaddedView line, const TRecordContext& context, TRecordPoint& point);

// A row of the table headed "経度[": longitude and latitude in milliseconds of
// arc, then a name; numbers use the user's decimal separator.
void ReadCsvRecord(TPaddedView line, const TRecordContext& context, TRecordPoint& point);

// A POT waypoint line of key=value fields; numbers use ".".
void ReadPotRecord(TPaddedView line, const TRecordContext& context, TRecordPoint& point);

// The text of the altitude that ReadPotRecord reads from the line; empty
// where it has none.
std::string_view PotAltitudeField(TPaddedView line);

} // namespace wayfold
