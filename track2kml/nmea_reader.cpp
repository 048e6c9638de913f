#include "track2kml/nmea_reader.h"

#include "geo/angles.h"
#include "runtime/numbers.h"
#include "runtime/text.h"
#include "track2kml/nmea_sentences.h"

namespace wayfold {
namespace {

void AssignLowered(std::string& target, std::string_view field)
{
    target.assign(field);
    for (char& c : target)
        c = ToLowerAscii(c);
}

void Apply(TField kind, std::string_view field, TTrackPoint& point)
{
    switch (kind) {
    case TField::None:
        break;
    case TField::Status:
        point.StatusText.assign(1, ',');
        point.StatusText.append(field);
        break;
    case TField::Latitude:
        point.Latitude = ParseReal(field);
        point.HasLatitude = true;
        break;
    case TField::NorthSouth:
        AssignLowered(point.NorthSouth, field);
        break;
    case TField::Longitude:
        point.Longitude = ParseReal(field);
        point.HasLongitude = true;
        break;
    case TField::EastWest:
        AssignLowered(point.EastWest, field);
        break;
    case TField::Mode:
        point.ModeText.assign(field);
        break;
    case TField::Altitude:
        point.Altitude = ParseReal(field);
        break;
    }
}

} // namespace

void ReadNmeaSentence(std::string_view line, const TRecordContext& context, TTrackPoint& point)
{
    const TSentenceKind* layout = RecogniseSentence(line, context.HasGgaOrGns);
    if (!layout)
        return;

    WalkSentence(line, *layout, [&](TField field, std::string_view text) {
        if (!text.empty())
            Apply(field, text, point);
        return true;
    });

    if (point.HasLatitude && point.HasLongitude) {
        point.Latitude = NmeaToDegrees(point.Latitude);
        if (point.NorthSouth == "s")
            point.Latitude *= -1;
        point.Longitude = NmeaToDegrees(point.Longitude);
        if (point.EastWest == "w")
            point.Longitude *= -1;
    }
}

} // namespace wayfold
