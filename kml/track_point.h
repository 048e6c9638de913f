// The position taken from one line of a track log.
#pragma once

#include <string>

namespace wayfold {

struct TTrackPoint {
    // Decimal degrees, north and east positive, once the reader has converted
    // them; the NMEA and RAW readers hold the packed numbers here meanwhile.
    double Latitude = 0;
    double Longitude = 0;
    double Altitude = 0; // metres
    bool HasLatitude = false;
    bool HasLongitude = false;
    // Whether the last N/S and E/W fields read were "s" and "w" (in either
    // case): the negative hemispheres. They carry over from line to line.
    bool South = false;
    bool West = false;
    std::string Name;       // CSV third column, POT "tex="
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
    }
};

} // namespace wayfold
