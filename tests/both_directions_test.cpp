// What the two conversions do alike, or one after the other: a round trip
// from KML through POT and back, and the progress both tell their host.
#include "kml2pot/conversion_run.h"
#include "kml2pot/kml_scanner.h"
#include "scripted_host.h"
#include "test_support.h"
#include "track2kml/conversion_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace wayfold {
namespace {

using test::ReadFile;
using test::TScriptedHost;
using test::TTempDir;
using test::WriteFile;

// A POT file written from a KML document, converted again, gives the same
// coordinates to a tenth of a second of arc.
TEST(KmlToPot, RoundTripThroughPot)
{
    TTempDir dir;
    const std::string kml = ReadFile(test::CorpusPath("libkml__kml_kmlsamples.kml"));
    WriteFile(dir / "samples.kml", kml);
    TScriptedHost host;
    const TConversionOptions options{false, TDisplayForm::Line, true};
    ConvertAs(kKmlToPot, (dir / "samples.kml").string(), options, host, TEnvironment());
    std::filesystem::rename(dir / "samples.kml", dir / "original.kml");
    ConvertAs(kTrackLogToKml, (dir / "samples.pot").string(), options, host, TEnvironment());

    const auto original = ScanKmlCoordinates((dir / "original.kml").string(), TCodePage::Named("UTF-8"));
    const auto again = ScanKmlCoordinates((dir / "samples.kml").string(), TCodePage::Named("UTF-8"));
    ASSERT_EQ(original.size(), again.size());
    ASSERT_GT(original.size(), 100u);
    constexpr double kTenthOfASecond = 0.1 / 3600;
    constexpr double kKmlRounding = 0.5e-8; // the document's 8 decimals
    for (std::size_t i = 0; i < original.size(); ++i) {
        EXPECT_NEAR(again[i].Latitude, original[i].Latitude, kTenthOfASecond / 2 + kKmlRounding) << i;
        EXPECT_NEAR(again[i].Longitude, original[i].Longitude, kTenthOfASecond / 2 + kKmlRounding) << i;
    }
}

// The progress a host is told as a conversion reads: a few times a second
// (here a clock that moves 150 ms a reading, so at every block), never
// backwards, the last at 100 % of all the track log's reading, then the end.
TEST(Progress, BothDirectionsTellTheirHostUpToOneHundredPercent)
{
    struct TRecordingHost : TScriptedHost {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> Told; // done, total
        std::vector<double> Seconds;
        int Ends = 0;
        void ReportProgress(const TProgress& progress) override
        {
            EXPECT_EQ(Ends, 0) << "told after the end";
            Told.emplace_back(progress.Done, progress.Total);
            Seconds.push_back(progress.Seconds);
        }
        void EndProgress() override { ++Ends; }
    };
    std::string log = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    std::string kml = "<kml><description>\r\n";
    while (log.size() < 3500000) {
        log += "$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*74\r\n";
        kml += "      a description that the scanner passes over, line after line\r\n";
    }
    // Below 0 m at its end: read once more, lifted.
    const std::string belowSeaLevel = log + "$GPGGA,123520,4807.038,N,01131.000,E,1,08,0.9,-5.0,M,46.9,M,,*47\r\n";
    kml += "</description><coordinates>139.1,35.2,10</coordinates></kml>\r\n";
    TConversionOptions keepAltitudes;
    keepAltitudes.FlattenAltitudes = false;
    const std::uint64_t block = TTextReading{}.BlockSize;
    // The track run's pre-scan stops at the first GGA, in the first block;
    // with altitudes kept, a log that goes below 0 m is read once more.
    const struct {
        const char* name;
        const std::string& content;
        TConversionOptions options;
        std::uint64_t total;
        int timesBack; // a reading started over to lift, counted on top: once
        const TFormat* format;
    } directions[] = {{"walk.nmea", log, keepAltitudes, log.size() + block, 0, &kTrackLogToKml},
                      {"walk.nmea", belowSeaLevel, keepAltitudes, 2 * belowSeaLevel.size() + block, 1, &kTrackLogToKml},
                      {"walk.nmea", log, TConversionOptions{}, log.size() + block, 0, &kTrackLogToKml},
                      {"route.kml", kml, TConversionOptions{}, kml.size(), 0, &kKmlToPot}};
    for (const auto& direction : directions) {
        TTempDir dir;
        WriteFile(dir / direction.name, direction.content);
        TEnvironment environment = test::TestEnvironment();
        auto now = std::chrono::steady_clock::time_point();
        environment.Clock = [&] { return now += std::chrono::milliseconds(150); };
        TRecordingHost host;
        EXPECT_EQ(ConvertAs(*direction.format, test::Utf8(dir / direction.name), direction.options, host, environment),
                  TConversionOutcome::Converted);
        const std::uint64_t total = direction.total;
        ASSERT_GE(host.Told.size(), 3u) << direction.name;
        // The total shrinks once when a pre-scan stops early, so that the
        // share done goes back only where the file is read once more.
        int timesBack = 0;
        for (std::size_t i = 1; i < host.Told.size(); ++i) {
            const auto share = [&](std::size_t k) { return double(host.Told[k].first) / host.Told[k].second; };
            timesBack += share(i) < share(i - 1);
            EXPECT_GE(host.Told[i].first, host.Told[i - 1].first) << direction.name;
            EXPECT_GT(host.Seconds[i], host.Seconds[i - 1]) << direction.name;
        }
        EXPECT_EQ(timesBack, direction.timesBack) << direction.name << " went backwards";
        EXPECT_EQ(host.Told.back(), std::make_pair(total, total)) << direction.name;
        EXPECT_EQ(host.Ends, 1) << direction.name;

        // A declined conversion tells nothing; one that fails part-way ends its progress too.
        TRecordingHost declining;
        declining.Answers = {false};
        ConvertAs(*direction.format, test::Utf8(dir / direction.name), TConversionOptions{}, declining, environment);
        EXPECT_TRUE(declining.Told.empty());
        EXPECT_EQ(declining.Ends, 0);
    }
}

} // namespace
} // namespace wayfold
