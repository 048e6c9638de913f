#include "geo/angles.h"
#include "geo/datum_shift.h"
#include "runtime/fixed_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace wayfold {
namespace {

TEST(Angles, UnpackDegreesAndMinutes)
{
    const struct {
        double (*function)(double);
        const char* name;
        double value;
        double degrees;
    } cases[] = {
        {NmeaToDegrees, "nmea", 3450.1234, 34.83539},
        {NmeaToDegrees, "nmea three-digit degrees", 13945.6789, 139.761315},
        {NmeaToDegrees, "nmea minutes only", 0.5, 0.5 / 60},
        {NmeaToDegrees, "nmea zero", 0, 0},
        {NmeaToDegrees, "nmea negative: truncated toward zero", -3450.1234, -34.83539},
        {NmeaToDegrees, "nmea 75 minutes pass through", 3475.0, 35.25},
        {RawToDegrees, "raw", 345012.34, 34.83539},
        {RawToDegrees, "raw three-digit degrees", 1394567.89, 139.761315},
        {RawToDegrees, "raw negative", -345012.34, -34.83539},
    };
    for (const auto& row : cases)
        EXPECT_EQ(FormatFixed(row.function(row.value), 8), FormatFixed(row.degrees, 8)) << row.name;
}

// POT's notation, written and read back: each angle writes its row's text,
// which reads back as the angle to the tenth of a second and writes that
// text again; where the seconds were rounded up to an uncarried 60, the
// angle read may lie just past the minute and write the carried form.
TEST(PotAngle, WrittenAndReadBack)
{
    const struct {
        const char* name;
        double degrees;
        const char* text;
        const char* rewritten = nullptr; // what the angle read writes, where not `text`
    } cases[] = {
        {"latitude", 35.6586, "35'39'31'0'"},
        {"longitude", 139.74543, "139'44'43'5'"},
        {"seconds below ten", 139.76713, "139'46'01'7'"},
        {"a half tenth", 35.68125, "35'40'52'5'"},
        {"past 140", 140.08447, "140'05'04'1'"},
        {"half a degree", 35.5, "35'30'00'0'"},
        {"whole degrees", 35, "35'00'00'0'"},
        {"seconds rounded to 60", 35.3, "35'17'60'0'"},
        {"seconds rounded to 60, read past the minute", 139.7, "139'41'60'0'", "139'42'00'0'"},
        {"zero", 0, "0'00'00'0'"},
        {"negative", -35.51, "-35'30'36'0'"},
        {"negative longitude", -139.74543, "-139'44'43'5'"},
        {"negative below one degree", -0.5, "-0'30'00'0'"},
        {"one-digit degrees", 5.25, "5'15'00'0'"},
        {"four-digit degrees", 1000.5, "1000'30'00'0'"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FormatPotAngle(row.degrees), row.text);
        const TPotAngle read = ReadPotAngle(row.text);
        ASSERT_TRUE(read.Complete);
        EXPECT_NEAR(read.Degrees, row.degrees, 0.05 / 3600);
        EXPECT_EQ(FormatPotAngle(read.Degrees), row.rewritten ? row.rewritten : row.text);
    }
}

// Expected values from PROJ's cs2cs with the same parameters:
//   cs2cs +proj=longlat +ellps=bessel +towgs84=-147.54,507.26,680.47
//         +to +proj=longlat +ellps=GRS80
TEST(DatumShift, TokyoToWorldAsCs2csGivesIt)
{
    const struct {
        double latitude, longitude;
        const char* shiftedLatitude;
        const char* shiftedLongitude;
    } cases[] = {
        {35, 139, "35.00329064", "138.99686653"},
        {36, 140, "36.00320472", "139.99674196"},
        {-33.9, 151.2, "-33.89358265", "151.19596233"},
        // Outside Japan the longitude stays on its own meridian (the quadrant
        // of the shifted point is kept, not the opposite meridian).
        {10, 10, "10.00635408", "10.00479061"},
        {0, 0, "0.00615483", "0.00455743"},
        {40, -100, "40.00802848", "-100.00273362"},
    };
    for (const auto& row : cases) {
        double latitude = row.latitude;
        double longitude = row.longitude;
        ShiftTokyoToWgs(latitude, longitude);
        EXPECT_EQ(FormatFixed(latitude, 8), row.shiftedLatitude) << row.latitude << "," << row.longitude;
        EXPECT_EQ(FormatFixed(longitude, 8), row.shiftedLongitude) << row.latitude << "," << row.longitude;
    }
}

TEST(DatumShift, PolarAxisNeedsNoDivisionByZero)
{
    // A translation that moves the point exactly onto the axis of a sphere.
    const TEllipsoid sphere{1000, 0};
    const TGeodetic shifted = ShiftDatum({0, 0, 0}, sphere, sphere, {-1000, 0, 500});
    EXPECT_TRUE(std::isfinite(shifted.Latitude) && std::isfinite(shifted.Longitude) && std::isfinite(shifted.Height));
    EXPECT_DOUBLE_EQ(shifted.Latitude, std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(shifted.Longitude, 0);
}

} // namespace
} // namespace wayfold
