// One position as the KML document is given it: where it is and what it is
// called. How a reading found it stays with the reading.
#pragma once

#include "kml/track_time.h"

#include <optional>
#include <string>

namespace wayfold {

struct TTrackPoint {
    double Latitude = 0;  // decimal degrees, north positive
    double Longitude = 0; // decimal degrees, east positive
    double Altitude = 0;  // metres
    // A placemark's name as it stands (CSV third column, POT "tex=", a
    // GPX "name"); without one, the placemark is named by its number and
    // `Label` after it (" GPS mode:1").
    std::string Name;
    std::string Label;
    // When the position was taken; none where the input does not say, or
    // says what cannot be a time.
    std::optional<TTrackTime> Time;
};

} // namespace wayfold
