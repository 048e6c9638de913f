/*
 * Feeds single lines to the NMEA, RAW, CSV and POT readers and checks the point that each leaves.
 * Most tests are tables: a row's line goes through TLineCopy into a reader, which fills a
 * TRecordPoint, and ExpectPoint compares that with the row. A point carries state from one line to
 * the next, so rows start with a fresh one, and only the hemisphere test reuses a point on
 * purpose. A line without a position leaves no point, while a malformed number raises
 * ConversionError.
 */
#include "runtime/errors.h"
#include "runtime/fixed_format.h"
#include "runtime/text_reader.h"
#include "track2kml/nmea_reader.h"
#include "test_support.h"
#include "track2kml/record_readers.h"

#include <gtest/gtest.h>

namespace wayfold {
namespace {

// What a reader left in the point, as the KML writer would print it.
struct TExpected {
    bool hasPoint;
    const char* latitude = "";  // 8 decimals
    const char* longitude = ""; // 8 decimals
    // The defaults are checked as well: a row that gives only the coordinates also demands
    // altitude 0.0 and empty texts.
    const char* altitude = "0.0";
    const char* mode = "";
    const char* status = "";
    const char* name = "";
};

// The ASSERT leaves only this function, not the calling test, so a table goes on with its next row
// after a failure. `row` names the case in the output.
void ExpectPoint(const TRecordPoint& point, const TExpected& expected, const std::string& row)
{
    // Half a position counts as none: both flags must be set for a point. When none is expected,
    // the other fields are not looked at.
    ASSERT_EQ(point.HasLatitude && point.HasLongitude, expected.hasPoint) << row;
    if (!expected.hasPoint)
        return;
    EXPECT_EQ(FormatFixed(point.Latitude, 8), expected.latitude) << row;
    EXPECT_EQ(FormatFixed(point.Longitude, 8), expected.longitude) << row;
    EXPECT_EQ(FormatFixed(point.Altitude, 1), expected.altitude) << row;
    EXPECT_EQ(point.ModeText, expected.mode) << row;
    EXPECT_EQ(point.StatusText, expected.status) << row;
    EXPECT_EQ(point.Name, expected.name) << row;
}

struct TNmeaCase {
    const char* name;
    const char* line;
    // Passed on as the reader's option. When it is set, an RMC sentence gives no point.
    bool hasGgaOrGns;
    TExpected expected;
};

TEST(NmeaReader, Sentences)
{
    // Angles are degrees followed by minutes: 4807.038 is 48 + 7.038 / 60 = 48.1173, and 01131.000
    // is 11 + 31 / 60 = 11.51666667. A GGA altitude counts only if another field follows it. The
    // status of an RMC keeps its leading comma, and an empty mode before the checksum gives "*".
    const TNmeaCase cases[] = {
        {"gga example",
         "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47",
         true,
         {true, "48.11730000", "11.51666667", "545.4", "1"}},
        {"gnss talker",
         "$GNGGA,123519,4807.038,N,01131.000,E,2,08,0.9,545.4,M,46.9,M,,*47",
         true,
         {true, "48.11730000", "11.51666667", "545.4", "2"}},
        {"gns mode letters",
         "$GNGNS,123519,4807.038,N,01131.000,E,AAN,08,0.9,545.4,46.9,,*47",
         true,
         {true, "48.11730000", "11.51666667", "545.4", "AAN"}},
        {"gga ending at its altitude keeps 0",
         "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4",
         true,
         {true, "48.11730000", "11.51666667", "0.0", "1"}},
        {"rmc south west with mode",
         "$GPRMC,123519,A,4807.038,S,01131.000,W,022.4,084.4,230394,003.1,W,A*6A",
         false,
         {true, "-48.11730000", "-11.51666667", "0.0", "A", ",A"}},
        {"rmc without mode field",
         "$GPRMC,123519,A,4807.038,S,01131.000,W,022.4,084.4,230394,003.1,W*6A",
         false,
         {true, "-48.11730000", "-11.51666667", "0.0", "", ",A"}},
        {"rmc empty mode takes the asterisk",
         "$GPRMC,123519,V,4807.038,N,01131.000,E,,,230394,,,*6A",
         false,
         {true, "48.11730000", "11.51666667", "0.0", "*", ",V"}},
        {"rmc ignored once a gga exists",
         "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W,A*6A",
         true,
         {false}},
        {"lower-case s is south too",
         "$GPGGA,1,4807.038,s,01131.000,e,1,08,0.9,1.0,M",
         true,
         {true, "-48.11730000", "11.51666667", "1.0", "1"}},
        {"South spelled out stays north",
         "$GPGGA,1,4807.038,South,01131.000,E,1,08,0.9,1.0,M",
         true,
         {true, "48.11730000", "11.51666667", "1.0", "1"}},
        {"ggk",
         "$PTNL,GGK,102939.00,051910,5000.97323841,N,00827.62010742,E,5,09,1.9,EHT150.790,M*73",
         false,
         {true, "50.01622064", "8.46033512", "0.0", "5"}},
        {"ggk address in lower case",
         "$ptnl,ggk,102939.00,051910,5000.97323841,N,00827.62010742,E,5,09*73",
         false,
         {false}},
        {"empty longitude gives no point", "$GPGGA,1,4807.038,N,,E,1,08,0.9,1.0,M", true, {false}},
        {"other sentences yield nothing",
         "$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*74",
         true,
         {false}},
        {"truncated", "$GPGGA,1,4807.0", true, {false}},
    };
    for (const auto& row : cases) {
        // A new point for each row, or a hemisphere from the row before could carry over.
        TRecordPoint point;
        ReadNmeaSentence(TLineCopy(row.line), {.HasGgaOrGns = row.hasGgaOrGns}, point);
        ExpectPoint(point, row.expected, row.name);
    }
}

TEST(NmeaReader, EmptyHemisphereTakesTheLastLetterOfTheFile)
{
    TRecordPoint point;
    ReadNmeaSentence(TLineCopy("$GPGGA,1,3540.000,S,13940.000,W,1,08,0.9,1.0,M"), {.HasGgaOrGns = true}, point);
    // Clears what belongs to one line but keeps the hemispheres, so the next line, whose letters
    // are empty, still comes out south and west.
    point.ResetForLine();
    ReadNmeaSentence(TLineCopy("$GPGGA,1,3540.000,,13940.000,,1,08,0.9,1.0,M"), {.HasGgaOrGns = true}, point);
    ExpectPoint(point, {true, "-35.66666667", "-139.66666667", "1.0", "1"}, "carried hemispheres");

    // A new point starts out north and east, which is what empty letters mean before any letter
    // was read.
    TRecordPoint first;
    ReadNmeaSentence(TLineCopy("$GPGGA,1,3540.000,,13940.000,,1,08,0.9,1.0,M"), {.HasGgaOrGns = true}, first);
    ExpectPoint(first, {true, "35.66666667", "139.66666667", "1.0", "1"}, "first line of a file");
}

TEST(NmeaReader, BadNumberRaisesConversionError)
{
    // A letter O among the digits, a unit stuck to the altitude, and a decimal comma. The comma
    // splits the latitude in two and shifts the fields, so that "N" lands where the longitude is
    // expected.
    const char* lines[] = {
        "$GPGGA,1,48O7.038,N,01131.000,E,1,08,0.9,545.4,M",
        "$GPGGA,1,4807.038,N,01131.000,E,1,08,0.9,12.5m,M",
        "$GPRMC,1,A,4807,038,N,01131.000,E,,,,,,A",
    };
    for (const char* line : lines) {
        TRecordPoint point;
        // The flag is set only for the GGA lines. With it set, the RMC line would be passed over
        // and its bad number never read.
        EXPECT_THROW(ReadNmeaSentence(TLineCopy(line),
                                      {.HasGgaOrGns = std::string_view(line).find("GGA") != std::string_view::npos},
                                      point),
                     ConversionError)
            << line;
    }
}

TEST(RawReader, Records)
{
    // The last two digits before the separator are hundredths of a minute, not seconds: 354012 is
    // 35 + 40.12 / 60 = 35.66866667, and 1394530 is 139 + 45.30 / 60 = 139.755. A blank has to
    // follow the sixth token for the record to count.
    const struct {
        const char* name;
        const char* line;
        char separator;
        TExpected expected;
    } cases[] = {
        {"blank after token 6", "RAW 1 2 3 354012 1394530 9", '.', {true, "35.66866667", "139.75500000"}},
        {"token 6 at the line end", "RAW 1 2 3 354012 1394530", '.', {false}},
        {"fraction with the user's comma",
         "RAW 1 2 3 354012,5 1394530,25 x",
         ',',
         {true, "35.66875000", "139.75504167"}},
        {"two blanks make an empty token", "RAW 1 2 3  354012 1394530 ", '.', {false}},
        {"anything after RAW", "RAWDATA 1 2 3 354012 1394530 ", '.', {true, "35.66866667", "139.75500000"}},
    };
    for (const auto& row : cases) {
        TRecordPoint point;
        ReadRawRecord(TLineCopy(row.line), {.DecimalSeparator = row.separator}, point);
        ExpectPoint(point, row.expected, row.name);
        // These records carry no hemisphere, so both flags must stay false.
        if (row.expected.hasPoint) {
            EXPECT_FALSE(point.South);
            EXPECT_FALSE(point.West);
        }
    }
    TRecordPoint point;
    // With a comma as the user's separator, a point in the number is refused rather than skipped.
    EXPECT_THROW(ReadRawRecord(TLineCopy("RAW 1 2 3 35.4012 1394530 "), {.DecimalSeparator = ','}, point),
                 ConversionError);
}

TEST(CsvReader, Records)
{
    // Longitude comes first, and both are milliseconds of arc: 502834567 / 3600000 = 139.67626861.
    // Blanks delimit as commas do, so a blank after a comma makes an empty column, and a name ends
    // at its first blank.
    const struct {
        const char* name;
        const char* line;
        char separator;
        TExpected expected;
    } cases[] = {
        {"longitude, latitude, name",
         "502834567,128834567,Home",
         '.',
         {true, "35.78737972", "139.67626861", "0.0", "", "", "Home"}},
        {"blank after the comma shifts the columns", "502834567, 128834567,Home", '.', {false}},
        {"name cut at a blank",
         "502834567,128834567,My Home",
         '.',
         {true, "35.78737972", "139.67626861", "0.0", "", "", "My"}},
        {"signs give south and west", "-502834567,-128834567", '.', {true, "-35.78737972", "-139.67626861"}},
        {"decimal comma is a delimiter here",
         "502834567.5,128834567,x",
         '.',
         {true, "35.78737972", "139.67626875", "0.0", "", "", "x"}},
        {"only commas", ",,,,", '.', {false}},
    };
    for (const auto& row : cases) {
        TRecordPoint point;
        ReadCsvRecord(TLineCopy(row.line), {.DecimalSeparator = row.separator}, point);
        ExpectPoint(point, row.expected, row.name);
    }
}

TEST(PotReader, Records)
{
    // An angle is degrees, minutes, seconds and the decimals of the seconds: 35'39'29'9' is 35 +
    // 39 / 60 + 29.9 / 3600 = 35.65830556, and a last part of 09 means 0.09. A minus on the
    // degrees turns the whole angle, even at -0, while one on the minutes counts only there:
    // 35'-30 is 34.5. The key alt= sets no altitude, but altitude= does.
    const struct {
        const char* name;
        const char* line;
        TExpected expected;
    } cases[] = {
        {"waypoint",
         "ORD=POI/tex=12/ido=35'39'29'9'/kei=139'44'28'8'/alt=40.00",
         {true, "35.65830556", "139.74133333", "0.0", "", "", "12"}},
        {"keys in any case",
         "ORD=POI/TEX=a/IDO=35'39'29'9'/Kei=139'44'28'8'/ALTITUDE=12.5",
         {true, "35.65830556", "139.74133333", "12.5", "", "", "a"}},
        {"angle at the end of the line", "ido=35'0'0'0/kei=139'0'0'5", {true, "35.00000000", "139.00013889"}},
        {"three parts at the end give nothing", "kei=139'0'0'0'/ido=35'39'29", {false}},
        {"fraction digits", "ido=35'0'0'09'/kei=139'0'0'9'", {true, "35.00002500", "139.00025000"}},
        {"key inside a tex value",
         "tex=see kei=139'30'0'0'/ido=35'0'0'0'",
         {true, "35.00000000", "139.50000000", "0.0", "", "", "see kei=139'30'0'0'"}},
        {"empty name", "tex=/ido=35'0'0'0'/kei=139'0'0'0'", {true, "35.00000000", "139.00000000"}},
        {"minus on the degrees makes the angle negative",
         "ido=-35'30'00'0'/kei=-139'44'43'5'",
         {true, "-35.50000000", "-139.74541667"}},
        {"minus zero degrees", "ido=-0'30'00'0'/kei=0'0'0'0'", {true, "-0.50000000", "0.00000000"}},
        {"signs of later parts stay their own",
         "ido=35'-30'0'0'/kei=139'0'0'0'",
         {true, "34.50000000", "139.00000000"}},
        {"header line", "DAT=WGS84/WGS84/0.000/0.00000000/0/0/0", {false}},
        {"no keys", "hello world", {false}},
    };
    for (const auto& row : cases) {
        TRecordPoint point;
        ReadPotRecord(TLineCopy(row.line), {}, point);
        ExpectPoint(point, row.expected, row.name);
    }
}

TEST(PotReader, RefusedValues)
{
    // With its fourth part missing, the ido value runs on into the next key, so the message quotes
    // kei=139. The decimals are parsed with "0." put before them, which is why -5 is quoted as
    // 0.-5.
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"ido=35'39'29/kei=139'44'28'8'", "'kei=139' は整数ではありません"},
        {"altitude=/ido=35'0'0'0'", "'' は浮動小数点数ではありません"},
        {"ido=35'0'0'-5'", "'0.-5' は浮動小数点数ではありません"},
        {"ido=35''0'0'", "'' は整数ではありません"},
    };
    for (const auto& row : cases) {
        TRecordPoint point;
        // ExpectErrorMessage is not told which row it checks, so the trace adds the line to a
        // failure.
        SCOPED_TRACE(row.line);
        test::ExpectErrorMessage<ConversionError>([&] { ReadPotRecord(TLineCopy(row.line), {}, point); }, row.message);
    }
}

} // namespace
} // namespace wayfold
