// The KML 2.0 document of a track log, streamed one line per position: a line
// form (one line track) or a point form (one placemark per position). UTF-8
// without byte-order mark, CR LF after every line.
#pragma once

#include "runtime/output_file.h"
#include "track2kml/track_point.h"

#include <string_view>

namespace wayfold {

enum class TDisplayForm { Line, Point };

// Index 0 of the style choice is the line form; any other, -1 included, points.
inline TDisplayForm DisplayFormOf(int styleIndex)
{
    return styleIndex == 0 ? TDisplayForm::Line : TDisplayForm::Point;
}

// `baseName` is UTF-8.
void WriteKmlHead(TOutputFile& out, std::string_view baseName, TDisplayForm form);
// `pointCount` is the number of positions written before this one.
void WriteKmlPoint(TOutputFile& out, const TTrackPoint& point, long long pointCount, TDisplayForm form);
void WriteKmlTail(TOutputFile& out, TDisplayForm form);

} // namespace wayfold
