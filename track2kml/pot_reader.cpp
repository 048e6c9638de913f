#include "geo/angles.h"
#include "runtime/numbers.h"
#include "runtime/text.h"
#include "track2kml/record_readers.h"

#include <string>

namespace wayfold {
namespace {

// The text up to the next "/" of `rest`, or its end.
template <typename View>
View UpToSlash(View rest)
{
    return rest.substr(0, rest.find('/'));
}

// Hands each value of the line to `visit(key, rest)`, `key(lowerName)` telling
// whether the value's key is that name (any ASCII case) and `rest` the line
// after its "=". Every key ends in "=", and no key holds another's "=":
// looking back from each "=" finds the keys in the order of their first
// characters.
template <typename Visit>
void ForEachPotValue(TPaddedView line, Visit&& visit)
{
    std::size_t from = 0;
    while (from < line.size()) {
        const std::size_t equals = line.find('=', from);
        if (equals == std::string_view::npos)
            break;
        from = equals + 1;
        auto key = [&](std::string_view lowerName) {
            return equals >= lowerName.size()
                && EqualsIgnoringAsciiCase(line.substr(equals - lowerName.size(), lowerName.size()), lowerName);
        };
        visit(key, line.substr(equals + 1));
    }
}

} // namespace

// ORD=POI/tex=12/ido=35'39'29'9'/kei=139'44'28'8'/alt=40.00
//  "ido=" latitude and "kei=" longitude in D'M'S'F, "altitude=" metres, "tex=" name;
//  keys in any ASCII case, found wherever they stand, also inside another value.
//  "alt=", as the POT writer writes it, is not read.
void ReadPotRecord(TPaddedView line, const TRecordContext&, TRecordPoint& point)
{
    ForEachPotValue(line, [&](const auto& keyIs, TPaddedView rest) {
        if (keyIs("ido")) {
            if (const TPotAngle angle = ReadPotAngle(rest); angle.Complete) {
                point.Latitude = angle.Degrees;
                point.HasLatitude = true;
            }
        } else if (keyIs("kei")) {
            if (const TPotAngle angle = ReadPotAngle(rest); angle.Complete) {
                point.Longitude = angle.Degrees;
                point.HasLongitude = true;
            }
        } else if (keyIs("altitude")) {
            point.Altitude = ParseRealInLine(UpToSlash(rest));
        } else if (keyIs("tex")) {
            point.Name.assign(UpToSlash(rest));
        }
    });
}

std::string_view PotAltitudeField(TPaddedView line)
{
    std::string_view field;
    ForEachPotValue(line, [&](const auto& keyIs, TPaddedView rest) {
        if (keyIs("altitude"))
            field = UpToSlash(rest); // the last one is the point's
    });
    return field;
}

} // namespace wayfold
