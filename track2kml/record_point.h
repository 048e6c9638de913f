// A track-log line's point while its reader fills it: the position the
// document is given, and what the readers carry from field to field and
// from line to line.
#pragma once

#include "kml/track_point.h"

#include <string>

namespace wayfold {

struct TRecordPoint : TTrackPoint {
    // The NMEA and RAW readers hold the packed numbers in Latitude and
    // Longitude until both are read, then convert them.
    bool HasLatitude = false;
    bool HasLongitude = false;
    // Whether the last N/S and E/W fields read were "s" and "w" (in either
    // case): the negative hemispheres. They carry over from line to line.
    bool South = false;
    bool West = false;
    std::string ModeText;   // NMEA fix quality or mode indicator as read
    std::string StatusText; // "," and the RMC status field

    // What every line starts from; the position and hemispheres carry over.
    void ResetForLine()
    {
        Name.clear();
        ModeText.clear();
        StatusText.clear();
        Altitude = 0;
        HasLatitude = false;
        HasLongitude = false;
        Time.reset();
    }
};

// The point form's label of an unnamed NMEA point: " GPS mode:", the mode
// and the RMC status, after its number; none without a mode.
inline void ComposeModeLabel(TRecordPoint& point)
{
    point.Label.clear();
    if (point.Name.empty() && !point.ModeText.empty()) {
        point.Label = " GPS mode:";
        point.Label += point.ModeText;
        point.Label += point.StatusText;
    }
}

} // namespace wayfold
