/*
 * Tests which time the converter writes for each position, and the time functions under it. The
 * stream tests pass log text and options to Convert, which runs a conversion in a temporary
 * directory and hands back the KML text with what the host was shown. PlacemarkTimes then cuts the
 * stamps out of a point-form document, while the line form is checked by searching for its
 * elements. The last three tests call ReadXmlDateTime, FormatTrackTime, ReadNmeaDate and DayNumber
 * directly, with no conversion around them.
 */
#include "conversion/messages.h"
#include "kml/kml_writer.h"
#include "kml/track_time.h"
#include "runtime/output_file.h"
#include "scripted_host.h"
#include "test_support.h"
#include "track2kml/conversion_run.h"
#include "track2kml/nmea_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wayfold {
namespace {

using test::ReadFile;
using test::TScriptedHost;
using test::TShown;
using test::TTempDir;
using test::WriteFile;

// The default is the point form because PlacemarkTimes can only read that one. Altitude flattening
// stays at the default of TConversionOptions, so a test that compares altitudes has to change it
// on the returned value.
TConversionOptions WithTimes(TDisplayForm form = TDisplayForm::Point, bool times = true)
{
    TConversionOptions options;
    options.Form = form;
    options.WriteTimes = times;
    return options;
}

// Holds copies, so a test can go on examining the result after the directory and the host of the
// conversion have gone out of scope.
struct TRun {
    std::string Document;
    std::vector<TShown> Shown;
};

// The extension of name matters: the output is looked up under the same name with .kml in its
// place, so "walk.pot" is read back from "walk.kml". The name also appears in messages, which is
// why a test can choose it.
TRun Convert(std::string_view content, const TConversionOptions& options, const std::string& name = "walk.nmea")
{
    TTempDir dir;
    WriteFile(dir / name, content);
    TScriptedHost host;
    // EXPECT rather than ASSERT, since GoogleTest's fatal assertions return without a value and so
    // cannot stand in a function that returns one. After a failure here the function still goes on
    // to read the output.
    EXPECT_EQ(ConvertAs(kTrackLogToKml, test::Utf8(dir / name), options, host, test::TestEnvironment()),
              TConversionOutcome::Converted);
    // The document is read while dir is still in scope; the locals are destroyed only after the
    // returned value has been built.
    return {ReadFile((dir / name).replace_extension(".kml")), host.Shown};
}

// The time stamp of each placemark of a point-form document in order, "-"
// for a placemark without one.
std::vector<std::string> PlacemarkTimes(const std::string& document)
{
    std::vector<std::string> times;
    for (std::size_t at = document.find("<Placemark> <name>"); at != std::string::npos;
         at = document.find("<Placemark> <name>", at + 1)) {
        const std::size_t end = document.find("</Placemark>", at);
        const std::size_t when = document.find("<when>", at);
        // The search for "<when>" runs to the end of the document, so for a placemark without a
        // time it may find the stamp of a later one. A hit beyond this placemark's end therefore
        // counts as none.
        if (when == std::string::npos || when > end) {
            times.push_back("-");
            continue;
        }
        // "<when>" has 6 characters. With it at offset 100 and "</when>" at 126, the text starts
        // at 106 and is 126 - 100 - 6 = 20 characters long, the length of "1994-03-23T12:35:19Z".
        times.push_back(document.substr(when + 6, document.find("</when>", when) - when - 6));
    }
    return times;
}

// Dates a log as 23 March 1994, 12:35:19. It ends in its own line break, so rows can append
// further sentences directly.
constexpr std::string_view kRmc1994 = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";

// The rows fix which sentences yield positions as well as their times: where GGA or GNS sentences
// are present, the RMC adds a date but no placemark, whereas in a log of RMC only it is the
// position. They also separate two kinds of backward step. From 23:59:59 to 00:00:01 the date
// moves on a day, but from 12:35:30 to 12:35:10 it stays.
TEST(NmeaTimes, SentenceStreams)
{
    const struct {
        const char* name;
        std::string log;
        // One entry for each expected placemark, with "-" where it has no time. The vectors are
        // compared whole, so an extra or a missing position fails the row too.
        std::vector<std::string> times; // of each position written
    } rows[] = {
        {"RMC and GGA: the GGA dated by the RMC of its fix",
         "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n"
         "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
         "$GPGGA,123520,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n",
         {"1994-03-23T12:35:19Z", "1994-03-23T12:35:20Z"}},
        {"RMC only",
         std::string(kRmc1994) + "$GPRMC,123520,A,4807.038,N,01131.000,E,0,0,230394,,*6A\r\n",
         {"1994-03-23T12:35:19Z", "1994-03-23T12:35:20Z"}},
        {"GNS dated by the RMC",
         "$GNRMC,010203,A,3540.12,N,13945.53,E,0,0,150826,,,A*00\r\n"
         "$GNGNS,010203,3540.12,N,13945.53,E,AAN,12,0.8,40.0,39.4,,*00\r\n",
         {"2026-08-15T01:02:03Z"}},
        {"GGK: its own date, month first, and its fraction",
         "$PTNL,GGK,102939.00,051910,5000.97323841,N,00827.62010742,E,5,09,1.9,EHT150.790,M*73\r\n",
         {"2010-05-19T10:29:39.00Z"}},
        {"across midnight, the RMC before the midnight GGA",
         "$GPRMC,235959,A,3540.12,N,13945.53,E,0,0,311226,,*00\r\n"
         "$GPGGA,235959,3540.12,N,13945.53,E,1,08,0.9,40.0,M,39.4,M,,*00\r\n"
         "$GPRMC,000000,A,3540.12,N,13945.53,E,0,0,010127,,*00\r\n"
         "$GPGGA,000000,3540.12,N,13945.53,E,1,08,0.9,40.0,M,39.4,M,,*00\r\n",
         {"2026-12-31T23:59:59Z", "2027-01-01T00:00:00Z"}},
        {"across midnight, the RMC after the midnight GGA",
         "$GPRMC,235959,A,3540.12,N,13945.53,E,0,0,311226,,*00\r\n"
         "$GPGGA,235959,3540.12,N,13945.53,E,1,08,0.9,40.0,M,39.4,M,,*00\r\n"
         "$GPGGA,000000,3540.12,N,13945.53,E,1,08,0.9,40.0,M,39.4,M,,*00\r\n"
         "$GPRMC,000000,A,3540.12,N,13945.53,E,0,0,010127,,*00\r\n",
         {"2026-12-31T23:59:59Z", "2027-01-01T00:00:00Z"}},
        {"GGA only, across midnight, after one RMC",
         "$GPRMC,235958,A,3540.12,N,13945.53,E,0,0,280224,,*00\r\n"
         "$GPGGA,235959,3540.12,N,13945.53,E,1,08,0.9,40.0,M,39.4,M,,*00\r\n"
         "$GPGGA,000001,3540.12,N,13945.53,E,1,08,0.9,40.0,M,39.4,M,,*00\r\n",
         {"2024-02-28T23:59:59Z", "2024-02-29T00:00:01Z"}},
        {"a GGA log resumed days later: the RMC after the gap dates it",
         "$GPRMC,120000,A,3540.12,N,13945.53,E,0,0,010126,,*00\r\n"
         "$GPGGA,120000,3540.12,N,13945.53,E,1,08,0.9,40.0,M,39.4,M,,*00\r\n"
         "$GPRMC,130000,A,3540.12,N,13945.53,E,0,0,050126,,*00\r\n"
         "$GPGGA,130000,3540.12,N,13945.53,E,1,08,0.9,40.0,M,39.4,M,,*00\r\n"
         "$GPRMC,130001,A,3540.12,N,13945.53,E,0,0,050126,,*00\r\n"
         "$GPGGA,130001,3540.12,N,13945.53,E,1,08,0.9,40.0,M,39.4,M,,*00\r\n",
         {"2026-01-01T12:00:00Z", "2026-01-05T13:00:00Z", "2026-01-05T13:00:01Z"}},
        {"GGA before the first RMC, counted back across midnight",
         "$GPGGA,235958,3540.12,N,13945.53,E,1,08,0.9,40.0,M,39.4,M,,*00\r\n"
         "$GPGGA,000001,3540.12,N,13945.53,E,1,08,0.9,40.0,M,39.4,M,,*00\r\n"
         "$GPRMC,000002,A,3540.12,N,13945.53,E,0,0,010125,,*00\r\n"
         "$GPGGA,000002,3540.12,N,13945.53,E,1,08,0.9,40.0,M,39.4,M,,*00\r\n",
         {"2024-12-31T23:59:58Z", "2025-01-01T00:00:01Z", "2025-01-01T00:00:02Z"}},
        {"a bad date drops that position's time only",
         std::string(kRmc1994) + "$GPRMC,123520,A,4807.038,N,01131.000,E,0,0,310299,,*6A\r\n"
             + "$GPRMC,123521,A,4807.038,N,01131.000,E,0,0,230394,,*6A\r\n",
         {"1994-03-23T12:35:19Z", "-", "1994-03-23T12:35:21Z"}},
        {"a bad time drops that position's time only",
         std::string(kRmc1994)
             + "$GPGGA,256100,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
               "$GPGGA,12352x,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
               "$GPGGA,123521,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n",
         {"-", "-", "1994-03-23T12:35:21Z"}},
        {"fractions kept as written",
         std::string(kRmc1994)
             + "$GPGGA,123519.25,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
               "$GPGGA,123519.500,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n",
         {"1994-03-23T12:35:19.25Z", "1994-03-23T12:35:19.500Z"}},
        {"a receiver's restart: times that go back are written as they come",
         std::string(kRmc1994)
             + "$GPGGA,123530,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
               "$GPGGA,123510,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
               "$GPGGA,123510,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n",
         {"1994-03-23T12:35:30Z", "1994-03-23T12:35:10Z", "1994-03-23T12:35:10Z"}},
        {"POT records among the sentences have no time",
         std::string(kRmc1994) + "ORD=POI/ido=35'39'31'0'/kei=139'44'43'5'/altitude=12.25\r\n",
         {"1994-03-23T12:35:19Z", "-"}},
    };
    for (const auto& row : rows) {
        const TRun run = Convert(row.log, WithTimes());
        EXPECT_EQ(PlacemarkTimes(run.Document), row.times) << row.name;
        // A position without a time is no reason for a message as long as the log has a usable
        // date elsewhere, as in the rows with a bad date or a bad time.
        EXPECT_TRUE(run.Shown.empty()) << row.name;
        // The line form's track holds the same times, all before its coordinates.
        const std::string line = Convert(row.log, WithTimes(TDisplayForm::Line)).Document;
        // Comparing the last "<when>" with the first "<gx:coord>" settles the order for every pair
        // of them. A document without "<when>" passes.
        const std::size_t lastWhen = line.rfind("<when>");
        const std::size_t firstCoord = line.find("<gx:coord>");
        EXPECT_TRUE(lastWhen == std::string::npos || lastWhen < firstCoord) << row.name;
    }
}

// A log without any date, with the option on: the document made without
// it, and one message.
TEST(NmeaTimes, ALogWithoutADateIsConvertedWithoutTimesAndSaysSo)
{
    const struct {
        const char* name;
        const char* file;
        // In the last row the date 230394 is valid but the time "99" is not. A date alone gives no
        // time, so that log must behave like one without a date.
        std::string_view log;
    } rows[] = {
        {"GGA only", "walk.nmea", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"},
        {"POT", "walk.pot", "ORD=POI/ido=35'39'31'0'/kei=139'44'43'5'/altitude=12.25\r\n"},
        {"RAW", "walk.log", "RAW 1 2 3 354012 1394530 \r\n"},
        {"a date whose time cannot be read", "walk.nmea",
         "$GPRMC,99,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n"},
    };
    for (const TDisplayForm form : {TDisplayForm::Line, TDisplayForm::Point}) {
        for (const auto& row : rows) {
            const TRun with = Convert(row.log, WithTimes(form), row.file);
            // Differs from the run above in WriteTimes alone, so any difference between the
            // documents comes from that option.
            const TRun without = Convert(row.log, WithTimes(form, false), row.file);
            EXPECT_EQ(with.Document, without.Document) << row.name;
            // Fatal, because the next check indexes Shown[0], which must exist.
            ASSERT_EQ(with.Shown.size(), 1u) << row.name;
            EXPECT_EQ(with.Shown[0].Text, std::string(messages::kNoTimes) + "\n" + row.file)
                << row.name; // a box names its file
            EXPECT_TRUE(without.Shown.empty()) << row.name;
        }
    }
}

TEST(NmeaTimes, GoldenDocumentsOfBothForms)
{
    const std::string log = ReadFile(test::FixturePath("times/midnight.nmea"));
    // The line form is compared with its altitudes kept, the point form with the default setting.
    TConversionOptions line = WithTimes(TDisplayForm::Line);
    line.FlattenAltitudes = false;
    test::ExpectMatchesGolden(Convert(log, line).Document, "times-line.kml");
    test::ExpectMatchesGolden(Convert(log, WithTimes(TDisplayForm::Point)).Document, "times-point.kml");
}

// A track longer than the writer's pieces: every time and coordinate comes
// back from the scratch file, in order, and the span is the whole track.
TEST(NmeaTimes, ALongTrackComesBackWholeFromTheScratchFile)
{
    // The RMC at 12:35:19 supplies the date only. The track starts with the first GGA, one second
    // later.
    std::string log(kRmc1994);
    constexpr int kFixes = 30000; // several pieces of the scratch file
    for (int i = 0; i < kFixes; ++i) {
        // Seconds since midnight: 45320 for the first fix, 12:35:20, and 45320 + 29999 = 75319 for
        // the last, 20:55:19. That stays below 86400, so the whole track lies on one day.
        const int second = 12 * 3600 + 35 * 60 + 20 + i;
        char sentence[100];
        std::snprintf(sentence, sizeof sentence,
                      "$GPGGA,%02d%02d%02d,4807.038,N,01131.000,E,1,08,0.9,%d.0,M,,,,*47\r\n", second / 3600 % 24,
                      second / 60 % 60, second % 60, i % 1000);
        log += sentence;
    }
    TConversionOptions options = WithTimes(TDisplayForm::Line);
    options.FlattenAltitudes = false;
    const std::string document = Convert(log, options).Document;
    // firstCoord starts at npos so that a document without coordinates leaves it there; the count
    // of coords then reports the failure.
    std::size_t whens = 0, coords = 0, lastWhen = 0, firstCoord = std::string::npos;
    for (std::size_t at = document.find("<when>"); at != std::string::npos; at = document.find("<when>", at + 1)) {
        ++whens;
        lastWhen = at;
    }
    for (std::size_t at = document.find("<gx:coord>"); at != std::string::npos;
         at = document.find("<gx:coord>", at + 1)) {
        // The increment comes after the comparison, so only the first hit is stored.
        if (coords++ == 0)
            firstCoord = at;
    }
    // 30000 and not 30001: the leading RMC is not a position of this track.
    EXPECT_EQ(whens, static_cast<std::size_t>(kFixes));
    EXPECT_EQ(coords, static_cast<std::size_t>(kFixes));
    EXPECT_LT(lastWhen, firstCoord);
    // The span begins at the first GGA, not at the RMC's 12:35:19.
    EXPECT_NE(document.find("<TimeSpan><begin>1994-03-23T12:35:20Z</begin><end>1994-03-23T20:55:19Z</end>"),
              std::string::npos);
    // Longitude comes first: 01131.000 is 11 + 31/60 = 11.51666667 degrees, and 4807.038 is 48 +
    // 7.038/60 = 48.1173. The altitude of the last fix is 29999 % 1000 = 999. Including the
    // closing tag in the search proves that this coordinate ends the track.
    EXPECT_NE(document.find("<gx:coord>11.51666667 48.11730000 999.0</gx:coord>\r\n    </gx:Track>"),
              std::string::npos);
}

// Offsets are taken off to reach UTC, so 08:30:05+09:00 becomes 23:30:05 of the day before, and
// -01:30 adds an hour and a half. A text without a zone is read as UTC. Hour 24 is accepted as
// midnight of the next day, while 25 is refused, as are a point without digits and an offset of
// +15:00.
TEST(TrackTime, XmlDateTimes)
{
    const struct {
        const char* text;
        const char* written; // nullptr: no time
    } rows[] = {
        {"2026-04-01T09:30:05Z", "2026-04-01T09:30:05Z"},
        {"2026-04-01T09:30:05+09:00", "2026-04-01T00:30:05Z"},
        {"2026-04-01T00:30:05-01:30", "2026-04-01T02:00:05Z"},
        {"2026-04-01T08:30:05+09:00", "2026-03-31T23:30:05Z"},
        {"2026-04-01T09:30:05.250Z", "2026-04-01T09:30:05.250Z"},
        {"2026-04-01T09:30:05", "2026-04-01T09:30:05Z"},
        {"2024-02-29T12:00:00Z", "2024-02-29T12:00:00Z"},
        {"2026-12-31T24:00:00Z", "2027-01-01T00:00:00Z"},
        {"1969-12-31T23:59:59Z", "1969-12-31T23:59:59Z"},
        {"2023-02-29T12:00:00Z", nullptr},
        {"2026-04-01T25:00:00Z", nullptr},
        {"2026-04-01T09:61:00Z", nullptr},
        {"2026-04-01T09:30:05.Z", nullptr},
        {"2026-04-01T09:30:05+15:00", nullptr},
        {"2026-04-01 09:30:05Z", nullptr},
        {"2026-04-01", nullptr},
        {"", nullptr},
    };
    for (const auto& row : rows) {
        const std::optional<TTrackTime> time = ReadXmlDateTime(row.text);
        // Fatal on a mismatch, so past this line a present time also means that written is not
        // null.
        ASSERT_EQ(time.has_value(), row.written != nullptr) << row.text;
        if (!time)
            continue;
        char text[kMaxTimeText];
        // The call fills text before the string is constructed, and its return value sets where
        // the string ends, so no terminator is relied on.
        EXPECT_EQ(std::string(text, FormatTrackTime(text, *time)), row.written) << row.text;
    }
}

TEST(TrackTime, FitSecondsAndOrder)
{
    TTrackTime fit;
    // 10^9 seconds are 11574 days and 6400 seconds. 6400 seconds are 01:46:40, the time of day
    // expected below, so kFitEpoch must fall on a midnight.
    fit.Seconds = kFitEpoch + 1'000'000'000; // a FIT timestamp of 10^9
    char text[kMaxTimeText];
    EXPECT_EQ(std::string(text, FormatTrackTime(text, fit)), "2021-09-08T01:46:40Z");
    TTrackTime half = fit, quarter = fit;
    // The argument is the digits after the point, not a number: "5" is 0.5 and "25" is 0.25, so
    // the order below is the reverse of comparing 5 with 25.
    half.SetFraction("5");
    quarter.SetFraction("25");
    EXPECT_LT(fit, quarter);
    EXPECT_LT(quarter, half);
    TTrackTime halfAgain = fit;
    halfAgain.SetFraction("500");
    // Equality ignores trailing zeros although the formatted text keeps them, as ".250Z" does in
    // the test above.
    EXPECT_EQ(half, halfAgain) << "0.5 and 0.500 are the same instant";
}

// Dates are day counts from 1970-01-01. Two-digit years 80 to 99 belong to the 1900s and 00 to 79
// to the 2000s; the checks stand on both sides of that boundary. The second argument selects
// month-first order.
TEST(TrackTime, NmeaDates)
{
    // 30 years of 365 days are 10950, and the 7 leap days from 1972 to 1996 make 10957.
    EXPECT_EQ(ReadNmeaDate("010100", false), 10957) << "2000-01-01";
    EXPECT_EQ(ReadNmeaDate("311279", false), *DayNumber(2079, 12, 31)) << "79 is 2079";
    EXPECT_EQ(*DayNumber(1970, 1, 1), 0);
    EXPECT_EQ(ReadNmeaDate("010180", false), *DayNumber(1980, 1, 1)) << "80 is 1980";
    // Read day first, these digits would give month 31, so the check fails if the flag is ignored.
    EXPECT_EQ(ReadNmeaDate("123124", true), *DayNumber(2024, 12, 31)) << "GGK's month first";
    EXPECT_FALSE(ReadNmeaDate("310299", false)) << "31 February";
    // Month 13 is refused, and below it a text of four digits and one with a letter in the year.
    EXPECT_FALSE(ReadNmeaDate("291323", false));
    EXPECT_FALSE(ReadNmeaDate("0101", false));
    EXPECT_FALSE(ReadNmeaDate("01012a", false));
}

} // namespace
} // namespace wayfold
