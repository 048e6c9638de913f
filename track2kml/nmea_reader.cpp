#include "track2kml/nmea_reader.h"

#include "geo/angles.h"
#include "runtime/numbers.h"
#include "track2kml/line_kind.h"

#include <cstring>

namespace wayfold {
namespace {

enum class TField { None, Status, Latitude, NorthSouth, Longitude, EastWest, Mode, Altitude };

// Which field each comma ends; the scan stops at `lastComma`.
struct TSentenceLayout {
    TField byComma[13];
    int lastComma;
    bool modeAfterLastComma; // RMC: the one character after the 12th comma
};

// $GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W,A*6A
//  1 time  2 status  3 latitude  4 N/S  5 longitude  6 E/W  7 speed  8 course
//  9 date  10 magnetic variation  11 E/W  12 mode (one character, never tested empty)
constexpr TSentenceLayout kRmc{
    {TField::None, TField::None, TField::None, TField::Status, TField::Latitude, TField::NorthSouth,
     TField::Longitude, TField::EastWest, TField::None, TField::None, TField::None, TField::None,
     TField::None},
    12, true};

// $GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47
//  1 time  2 latitude  3 N/S  4 longitude  5 E/W  6 fix quality (GNS: mode letters)
//  7 satellites  8 HDOP  9 altitude; nothing after it is read
constexpr TSentenceLayout kGgaGns{
    {TField::None, TField::None, TField::None, TField::Latitude, TField::NorthSouth,
     TField::Longitude, TField::EastWest, TField::Mode, TField::None, TField::None,
     TField::Altitude, TField::None, TField::None},
    10, false};

// $PTNL,GGK,102939.00,051910,5000.97323841,N,00827.62010742,E,5,09,1.9,EHT150.790,M*73
//  1 "GGK"  2 time  3 date  4 latitude  5 N/S  6 longitude  7 E/W  8 GPS quality;
//  the ellipsoidal height is not read
constexpr TSentenceLayout kGgk{
    {TField::None, TField::None, TField::None, TField::None, TField::None, TField::Latitude,
     TField::NorthSouth, TField::Longitude, TField::EastWest, TField::Mode, TField::None,
     TField::None, TField::None},
    9, false};

const TSentenceLayout* Recognise(std::string_view line, bool hasGgaOrGns)
{
    if (!hasGgaOrGns && CharactersAre(line, 4, "RMC"))
        return &kRmc;
    if (CharactersAre(line, 4, "GGA") || CharactersAre(line, 4, "GNS"))
        return &kGgaGns;
    if (CharactersAre(line, 1, "$PTNL,GGK"))
        return &kGgk;
    return nullptr;
}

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

void ReadNmeaSentence(std::string_view line, bool hasGgaOrGns, TTrackPoint& point)
{
    const TSentenceLayout* layout = Recognise(line, hasGgaOrGns);
    if (!layout)
        return;

    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const char* fieldStart = begin;
    int commas = 0;
    while (fieldStart <= end) {
        const auto* comma = static_cast<const char*>(std::memchr(fieldStart, ',', end - fieldStart));
        if (!comma)
            break; // the last field runs into the checksum and is never read
        ++commas;
        if (commas == layout->lastComma && layout->modeAfterLastComma) {
            point.ModeText.assign(CharacterAt(line, comma + 1 - begin));
            break;
        }
        const std::string_view field(fieldStart, comma - fieldStart);
        if (!field.empty())
            Apply(layout->byComma[commas], field, point);
        if (commas == layout->lastComma)
            break;
        fieldStart = comma + 1;
    }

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
