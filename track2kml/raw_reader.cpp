#include "geo/angles.h"
#include "runtime/numbers.h"
#include "track2kml/record_readers.h"

namespace wayfold {

// RAW 1 2 3 354012 1394530 ...
//  token 5: latitude, degrees x 10000 + minutes x 100
//  token 6: longitude, the same packing; read only when a blank follows it
// The log carries no hemisphere: positions are north and east.
void ReadRawRecord(TPaddedView line, const TRecordContext& context, TRecordPoint& point)
{
    int blanks = 0;
    std::size_t tokenStart = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != ' ')
            continue;
        ++blanks;
        const TPaddedView token = line.substr(tokenStart, i - tokenStart);
        tokenStart = i + 1;
        if (blanks == 5 && !token.empty()) {
            point.Latitude = ParseRealInLine(token, context.DecimalSeparator);
            point.HasLatitude = true;
            point.South = false;
        } else if (blanks == 6) {
            if (!token.empty()) {
                point.Longitude = ParseRealInLine(token, context.DecimalSeparator);
                point.HasLongitude = true;
                point.West = false;
            }
            break;
        }
    }
    if (point.HasLatitude && point.HasLongitude) {
        point.Latitude = RawToDegrees(point.Latitude);
        point.Longitude = RawToDegrees(point.Longitude);
    }
}

} // namespace wayfold
