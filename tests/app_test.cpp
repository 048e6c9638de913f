#include "app/command_line.h"
#include "app/form.h"
#include "app/form_design.h"
#include "app/headless.h"
#include "app/intake.h"
#include "app/settings.h"
#include "app/startup.h"
#include "fit_builder.h"
#include "runtime/console.h"
#include "runtime/errors.h"
#include "runtime/paths.h"
#include "scripted_app_host.h"
#include "test_support.h"
#include "zip_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <optional>

namespace wayfold {
namespace {

using test::ReadFile;
using test::TScriptedAppHost;
using test::TTempDir;
using test::WriteFile;

const TCodePage kUtf8Names = TCodePage::Named("UTF-8");

constexpr TDisplayForm kLine = TDisplayForm::Line;
constexpr TDisplayForm kPoint = TDisplayForm::Point;

constexpr std::string_view kOneFix = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";

TEST(Settings, ReadingAndTheNextClose)
{
    const struct {
        const char* name;
        const char* content; // nullptr: no file
        bool transGeo;
        std::optional<TDisplayForm> form; // the item selected
        bool h0;
        const char* written;
        bool times = false;
    } cases[] = {
        {"no file keeps the defaults", nullptr, false, kLine, true, "0\r\n0\r\n1\r\n0\r\n"},
        {"empty file", "", false, kLine, false, "0\r\n0\r\n0\r\n0\r\n"},
        {"1 1 0", "1\r\n1\r\n0\r\n", true, kPoint, false, "1\r\n1\r\n0\r\n0\r\n"},
        {"style 5 clamps to 1", "0\r\n5\r\n1\r\n", false, kPoint, true, "0\r\n1\r\n1\r\n0\r\n"},
        {"style -3 selects none", "0\r\n-3\r\n1\r\n", false, std::nullopt, true, "0\r\n-1\r\n1\r\n0\r\n"},
        {"blank lines before values", "\r\n\r\n1\r\n\r\n  \t1\r\n\r\n1", true, kPoint, true, "1\r\n1\r\n1\r\n0\r\n"},
        {"trailing text ignored", "1 datum\r\n0 line\r\n1 flat\r\nmore\r\n", true, kLine, true, "1\r\n0\r\n1\r\n0\r\n"},
        {"2 is not checked", "2\r\n0\r\n2\r\n", false, kLine, false, "0\r\n0\r\n0\r\n0\r\n"},
        {"fewer than three values", "1\r\n", true, kLine, false, "1\r\n0\r\n0\r\n0\r\n"},
        {"lf line ends", "1\n1\n1\n", true, kPoint, true, "1\r\n1\r\n1\r\n0\r\n"},
        // They read as the first value alone.
        {"cr line ends (an old Mac editor)", "1\r1\r1\r", true, kPoint, true, "1\r\n1\r\n1\r\n0\r\n"},
        {"cr line ends with trailing text", "1 a\r-1 b\r1", true, std::nullopt, true, "1\r\n-1\r\n1\r\n0\r\n"},
        {"byte-order mark (Notepad)",
         "\xEF\xBB\xBF"
         "1\r\n1\r\n0\r\n",
         true, kPoint, false, "1\r\n1\r\n0\r\n0\r\n"},
        {"times on the fourth line", "0\r\n0\r\n1\r\n1\r\n", false, kLine, true, "0\r\n0\r\n1\r\n1\r\n", true},
        {"times 2 is off", "0\r\n0\r\n1\r\n2\r\n", false, kLine, true, "0\r\n0\r\n1\r\n0\r\n"},
        // Lines after the third were ignored: what an older file holds there is no error.
        {"an older file's text on the fourth line", "1\r\n0\r\n1\r\nnotes\r\n", true, kLine, true,
         "1\r\n0\r\n1\r\n0\r\n"},
        {"a fifth line ignored", "0\r\n0\r\n1\r\n1\r\nmore\r\n", false, kLine, true, "0\r\n0\r\n1\r\n1\r\n", true},
    };
    for (const auto& row : cases) {
        TTempDir dir;
        const auto path = (dir / "wayfold.ini").string();
        if (row.content)
            WriteFile(path, row.content);
        TOptions options;
        ReadSettings(path, options);
        EXPECT_EQ(options.Conversion.ShiftTokyoDatum, row.transGeo) << row.name;
        EXPECT_EQ(options.SelectedForm(), row.form) << row.name;
        EXPECT_EQ(options.Conversion.FlattenAltitudes, row.h0) << row.name;
        EXPECT_EQ(options.Conversion.WriteTimes, row.times) << row.name;
        WriteSettings(path, options);
        EXPECT_EQ(ReadFile(path), row.written) << row.name;
    }
}

TEST(Settings, ValueWithLettersIsRefusedAfterTheEarlierValuesTookEffect)
{
    TTempDir dir;
    const auto path = (dir / "wayfold.ini").string();
    WriteFile(path, "1\r\n1a\r\n0\r\n");
    TOptions options;
    test::ExpectError<InOutError>([&] { ReadSettings(path, options); },
                                  "wayfold.ini\" を読み込めません。('1a' は整数ではありません)");
    EXPECT_TRUE(options.Conversion.ShiftTokyoDatum);
    EXPECT_EQ(options.SelectedForm(), TDisplayForm::Line);
    EXPECT_TRUE(options.Conversion.FlattenAltitudes);
}

// The table of formats as the intake walks it: each extension, in any case,
// becomes its output, with its datum notice only where the shift is asked for.
TEST(Intake, EachFormatInAnyCaseBecomesItsOutputWithItsDatumNotice)
{
    const std::string kml = "<coordinates>139.1,35.2,10</coordinates>";
    const struct {
        const char* name;
        const char* stem;
        const char* extension;
        std::string content;
        const char* output;
        const char* written; // a piece of the output
        const char* notice;
    } formats[] = {
        {"KML", "route", ".kml", kml, "route.pot", "ido=35'12'00'0'", "kmlでは測地系変換しません。"},
        {"KMZ", "route", ".kmz", test::Archive({{"doc.kml", kml}}), "route.pot", "ido=35'12'00'0'",
         "kmlでは測地系変換しません。"},
        {"GPX", "walk", ".gpx", "<gpx><trk><trkseg><trkpt lat=\"35.2\" lon=\"139.1\"/></trkseg></trk></gpx>",
         "walk.kml", "139.10000000,35.20000000,0.0", "gpxでは測地系変換しません。"},
    };
    for (const auto& format : formats) {
        const std::string lower = format.extension;
        std::string upper = lower;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::string mixed = lower;
        mixed[1] = upper[1];
        for (const std::string& extension : {lower, upper, mixed}) {
            for (const bool shiftDatum : {false, true}) {
                const std::string row = std::string(format.name) + " as " + extension + (shiftDatum ? ", shift" : "");
                TTempDir dir;
                const std::string name = format.stem + extension;
                WriteFile(dir / name, format.content);
                TScriptedAppHost host;
                TConversionOptions options;
                options.ShiftTokyoDatum = shiftDatum;
                EXPECT_EQ(ConvertFile((dir / name).string(), options, host, test::TestEnvironment()),
                          TConversionOutcome::Converted)
                    << row;
                EXPECT_NE(ReadFile(dir / format.output).find(format.written), std::string::npos) << row;
                ASSERT_EQ(host.Shown.size(), shiftDatum ? 1u : 0u) << row;
                if (shiftDatum) {
                    EXPECT_EQ(host.Shown[0].Text, format.notice) << row;
                }
            }
        }
    }
}

// Only a subfolder of the temporary folder holds what an archive viewer
// extracts; a file kept in the folder itself is the user's. A temporary
// folder that is a drive's root or the profile folder refuses nothing.
TEST(IntakeRules, TheArchiveViewersFolder)
{
    const bool windows = IsPathSeparator('\\');
    const std::string root = windows ? "R:\\" : "/";
    const std::string profile = windows ? "C:\\Users\\kazu" : "/home/kazu";
    const std::string temporary = windows ? "C:\\Users\\kazu\\AppData\\Local\\Temp\\" : "/home/kazu/tmp/";
    EXPECT_EQ(ArchiveViewerFolder(root, profile), "");
    EXPECT_EQ(ArchiveViewerFolder(profile + (windows ? "\\" : "/"), profile), "");
    EXPECT_EQ(ArchiveViewerFolder(temporary, profile), temporary.substr(0, temporary.size() - 1));
    EXPECT_EQ(ArchiveViewerFolder(temporary, ""), temporary.substr(0, temporary.size() - 1));
}

std::string OneFitRecord()
{
    return test::FitFile(test::TFitMessages()
                             .Define(0, 20, test::kRecordFields)
                             .Data(0, {1000, test::Semicircles(45), test::Semicircles(135), 0xFFFF}));
}

TEST(Intake, FitInAnyCaseGoesToKmlWithTheDatumNoticeOnlyWhenChecked)
{
    for (const char* name : {"ride.FIT", "ride.Fit", "ride.fit"}) {
        for (const bool transGeo : {false, true}) {
            TTempDir dir;
            WriteFile(dir / name, OneFitRecord());
            TScriptedAppHost host;
            TConversionOptions options;
            options.ShiftTokyoDatum = transGeo;
            EXPECT_EQ(ConvertFile((dir / name).string(), options, host, test::TestEnvironment()),
                      TConversionOutcome::Converted);
            EXPECT_NE(ReadFile(dir / "ride.kml").find("135.00000000,45.00000000,0.0"), std::string::npos) << name;
            ASSERT_EQ(host.Shown.size(), transGeo ? 1u : 0u) << name;
            if (transGeo) {
                EXPECT_EQ(host.Shown[0].Text, "fitでは測地系変換しません。");
            }
        }
    }
}

// A damaged FIT is converted as far as it reads and says so; one that is no
// FIT, or holds no position, is skipped with its message; the batch goes on.
TEST(Intake, DamagedFitIsConvertedAndNamedOthersAreSkipped)
{
    TTempDir dir;
    const std::string whole = OneFitRecord();
    WriteFile(dir / "cut.fit", whole.substr(0, whole.size() - 2)); // without its CRC
    WriteFile(dir / "notes.fit", "shopping list\n");
    WriteFile(dir / "settings.fit",
              test::FitFile(test::TFitMessages().Define(0, 0, {{0, 1, test::kFitEnum}}).Data(0, {2})));
    WriteFile(dir / "good.nmea", kOneFix);
    TScriptedAppHost host;
    const TIntakeResult result = ConvertFiles({(dir / "cut.fit").string(), (dir / "notes.fit").string(),
                                               (dir / "settings.fit").string(), (dir / "good.nmea").string()},
                                              TConversionOptions{}, host, test::TestEnvironment());
    EXPECT_TRUE(result.Completed);
    EXPECT_FALSE(result.AllConverted);
    ASSERT_EQ(host.Shown.size(), 3u);
    EXPECT_EQ(host.Shown[0].Text, "FIT ファイルが壊れています。読めた 1 個の位置を変換しました。\ncut.fit");
    EXPECT_EQ(host.Shown[1].Text, "FIT ファイルではないため、変換しませんでした。\nnotes.fit");
    EXPECT_EQ(host.Shown[2].Text, "緯度・経度のデータが見つかりませんでした。");
    EXPECT_EQ(dir.Names(),
              (std::vector<std::string>{"cut.fit", "cut.kml", "good.kml", "good.nmea", "notes.fit", "settings.fit"}));
}

// A damaged FIT alone that converted leaves the batch all converted.
TEST(Intake, ADamagedFitThatConvertedCountsAsConverted)
{
    TTempDir dir;
    const std::string whole = OneFitRecord();
    WriteFile(dir / "cut.fit", whole.substr(0, whole.size() - 1));
    TScriptedAppHost host;
    const TIntakeResult result =
        ConvertFiles({(dir / "cut.fit").string()}, TConversionOptions{}, host, test::TestEnvironment());
    EXPECT_TRUE(result.AllConverted);
    EXPECT_EQ(host.Shown.size(), 1u);
}

TEST(Intake, OtherExtensionsGoToTheTrackRun)
{
    for (const char* name : {"walk", "walk.txt", "walk.kmzip"}) {
        TTempDir dir;
        WriteFile(dir / name, kOneFix);
        TScriptedAppHost host;
        EXPECT_EQ(ConvertFile((dir / name).string(), TConversionOptions{}, host, test::TestEnvironment()),
                  TConversionOutcome::Converted);
        EXPECT_TRUE(std::filesystem::exists(dir / "walk.kml")) << name;
    }
}

TEST(Intake, ErrorStopsTheRestOfTheBatch)
{
    TTempDir dir;
    WriteFile(dir / "bad.nmea", "$GPGGA,1,4807.038,N,01131.000,E,1,08,0.9,12.5m,M\r\n");
    WriteFile(dir / "good.nmea", kOneFix);
    TScriptedAppHost host;
    const TIntakeResult result = ConvertFiles({(dir / "bad.nmea").string(), (dir / "good.nmea").string()},
                                              TConversionOptions{}, host, test::TestEnvironment());
    EXPECT_FALSE(result.Completed);
    ASSERT_EQ(host.Shown.size(), 1u);
    EXPECT_EQ(host.Shown[0].Kind, "error");
    // The box names its file under the message, and what was left.
    EXPECT_EQ(host.Shown[0].Text,
              "'12.5m' は浮動小数点数ではありません\nbad.nmea\n残りの 1 個のファイルは変換していません。");
    EXPECT_FALSE(std::filesystem::exists(dir / "good.kml"));
}

// A document in an encoding this program cannot read is named with its
// encoding and skipped; the batch goes on.
TEST(Intake, AnUnreadableEncodingSkipsTheFile)
{
    TTempDir dir;
    WriteFile(dir / "cyrillic.gpx", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><gpx><wpt lat=\"1\" lon=\"2\"/></gpx>");
    WriteFile(dir / "good.nmea", kOneFix);
    TScriptedAppHost host;
    const TIntakeResult result = ConvertFiles({(dir / "cyrillic.gpx").string(), (dir / "good.nmea").string()},
                                              TConversionOptions{}, host, test::TestEnvironment());
    EXPECT_TRUE(result.Completed);
    EXPECT_FALSE(result.AllConverted);
    ASSERT_EQ(host.Shown.size(), 1u);
    EXPECT_EQ(host.Shown[0].Text,
              "文字コード \"KOI8-R\" のファイルは読み込めません。UTF-8 などで保存し直してください。\ncyrillic.gpx");
    EXPECT_FALSE(std::filesystem::exists(dir / "cyrillic.kml"));
    EXPECT_TRUE(std::filesystem::exists(dir / "good.kml"));
}

// A file saved over while it is converted is skipped with a word, and the
// batch goes on: a log while it is read, a KMZ while its document is taken
// out (a damaged archive it is not).
TEST(Intake, AFileSavedOverWhileReadIsSkipped)
{
    std::string log;
    for (int i = 0; i < 2000; ++i)
        log += kOneFix;
    const std::string kml = "<kml><Placemark><Point><coordinates>139.1,35.2,10</coordinates></Point></Placemark>"
        + std::string(1 << 20, ' ') + "</kml>\n";
    const struct {
        const char* name;
        std::string file;
        std::string content;
    } cases[] = {
        {"a log", "walk.nmea", log},
        {"a KMZ", "walk.kmz", test::Archive({{.Name = "doc.kml", .Data = kml, .Deflate = false}})},
    };
    for (const auto& c : cases) {
        TTempDir dir;
        WriteFile(dir / c.file, c.content);
        WriteFile(dir / "good.nmea", kOneFix);
        // The first block read, or inflated, saves the file over.
        struct TSavingOverHost : TScriptedAppHost {
            std::filesystem::path file;
            mutable int asked = 0;
            TStopLevel StopLevel() const override
            {
                if (++asked == 3)
                    WriteFile(file, test::Archive({{"doc.kml", "<kml/>"}}));
                return TStopLevel::None;
            }
        } host;
        host.file = dir / c.file;
        TEnvironment environment = test::TestEnvironment();
        environment.Reading.BlockSize = 4096;
        environment.Reading.AfterBlock = [&] { host.StopLevel(); };
        const TIntakeResult result = ConvertFiles({(dir / c.file).string(), (dir / "good.nmea").string()},
                                                  TConversionOptions{}, host, environment);
        EXPECT_TRUE(result.Completed) << c.name;
        EXPECT_FALSE(result.AllConverted) << c.name;
        ASSERT_EQ(host.Shown.size(), 1u) << c.name;
        EXPECT_EQ(host.Shown[0].Text,
                  "読み込み中にほかのプログラムが書き換えました。このファイルは変換しませんでした。\n" + c.file)
            << c.name;
        EXPECT_TRUE(std::filesystem::exists(dir / "good.kml")) << c.name;
    }
}

TEST(Intake, CannotOpenDoesNotStopTheBatch)
{
    TTempDir dir;
    WriteFile(dir / "good.nmea", kOneFix);
    TScriptedAppHost host;
    const TIntakeResult result = ConvertFiles({(dir / "missing.nmea").string(), (dir / "good.nmea").string()},
                                              TConversionOptions{}, host, test::TestEnvironment());
    EXPECT_TRUE(result.Completed);
    EXPECT_FALSE(result.AllConverted);
    EXPECT_TRUE(std::filesystem::exists(dir / "good.kml"));
}

// No output is written over its own input: a name the system reads
// otherwise than it is written is refused with its message, and the batch
// goes on. A pasted "a\0.nmea" opened the log "a" and replaced it with its
// KML.
TEST(Intake, AnOutputThatWouldBeItsInputIsRefusedAndTheBatchGoesOn)
{
    const bool windows = FileNamesIgnoreCase();
    const struct {
        const char* name;
        const char* stored; // the log, as the folder lists it
        std::string given;  // its name, as the batch is given it
        const char* shown;
        bool onPosix;
    } cases[] = {
        {"a name holding a NUL", "a", std::string("a\0.nmea", 7), "ファイルが開けません。\na\u2400.nmea", true},
        {"a trailing blank, which Windows drops", "walk.kml", "walk.kml ",
         "出力先がこのファイル自身になるため、変換しませんでした。ファイル名を変えてから変換してください。\nwalk.kml ",
         false},
    };
    for (const auto& c : cases) {
        if (!windows && !c.onPosix)
            continue;
        TTempDir dir;
        WriteFile(dir / c.stored, kOneFix);
        WriteFile(dir / "good.nmea", kOneFix);
        TScriptedAppHost host;
        const std::string folder = test::Utf8(dir.Path()) + (windows ? "\\" : "/");
        const TIntakeResult result =
            ConvertFiles({folder + c.given, folder + "good.nmea"}, TConversionOptions{}, host, test::TestEnvironment());
        EXPECT_TRUE(result.Completed) << c.name;
        EXPECT_FALSE(result.AllConverted) << c.name;
        ASSERT_EQ(host.Shown.size(), 1u) << c.name;
        EXPECT_EQ(host.Shown[0].Text, c.shown) << c.name;
        EXPECT_EQ(ReadFile(dir / c.stored), kOneFix) << c.name;
        EXPECT_TRUE(std::filesystem::exists(dir / "good.kml")) << c.name;
    }
}

TEST(Startup, UnreadableSettingsAreReported)
{
    TTempDir dir;
    WriteFile(dir / "wayfold.ini", "1\r\nx\r\n");
    TScriptedAppHost host;
    TOptions options;
    EXPECT_FALSE(
        LoadSettingsAtStart(LocateSettings((dir / "wayfold").string(), ""), options, host, kUtf8Names).Readable);
    EXPECT_TRUE(options.Conversion.ShiftTokyoDatum);
    ASSERT_EQ(host.Shown.size(), 1u);
    EXPECT_EQ(host.Shown[0].Kind, "error");
}

TEST(Startup, SettingsThatCannotBeWrittenAreReportedAndTheCloseGoesOn)
{
    TTempDir dir;
    TScriptedAppHost host;
    TSettingsLocation location;
    location.BesideExecutable = (dir / "missing" / "wayfold.ini").string();
    TSettingsOnDisk none;
    EXPECT_FALSE(SaveSettingsAtClose(location, none, TOptions(), host, kUtf8Names));
    ASSERT_EQ(host.Shown.size(), 1u);
    EXPECT_EQ(host.Shown[0].Kind, "error");
}

// An installed program whose user has no home used to end every run with
// a message naming the file "" and wrote nothing.
TEST(Startup, NoPlaceForSettingsReadsAndWritesNothingAndSaysNothing)
{
    TScriptedAppHost host;
    const TSettingsLocation nowhere = LocateSettings("", "");
    TOptions options;
    options.Conversion.FlattenAltitudes = true; // the command line's
    TSettingsOnDisk onDisk = LoadSettingsAtStart(nowhere, options, host, kUtf8Names);
    EXPECT_TRUE(onDisk.Readable);
    EXPECT_TRUE(options.Conversion.FlattenAltitudes);
    EXPECT_TRUE(SaveSettingsAtClose(nowhere, onDisk, options, host, kUtf8Names));
    EXPECT_TRUE(host.Shown.empty());
}

// The user's file is named as the platform writes paths: every Windows
// message said "…AppData\\Roaming/wayfold/wayfold.ini".
TEST(Settings, TheUsersFileIsNamedAsThePlatformWritesPaths)
{
    const bool windows = IsPathSeparator('\\');
    const std::string home = windows ? "C:\\Users\\kazu\\AppData\\Roaming" : "/home/kazu/.config";
    EXPECT_EQ(LocateSettings("", home).UserConfig,
              windows ? "C:\\Users\\kazu\\AppData\\Roaming\\wayfold\\wayfold.ini"
                      : "/home/kazu/.config/wayfold/wayfold.ini");
    EXPECT_EQ(LocateSettings("", home + (windows ? "\\" : "/")).UserConfig, LocateSettings("", home).UserConfig)
        << "a folder that ends in a separator";
}

TEST(CommandLine, OptionsAndFiles)
{
    using TAction = TCommandLine::TAction;
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        bool slashHelp;
        TAction action;
        std::vector<std::string> files;
        std::string unknown;
        bool script; // no window: a script's run
    } cases[] = {
        {"files only", {"a.log", "/tmp/b.kml"}, false, TAction::Convert, {"a.log", "/tmp/b.kml"}, "", false},
        {"-h", {"-h"}, false, TAction::Help, {}, "", true},
        {"--help wins over files and --version",
         {"a.log", "--version", "--help"},
         false,
         TAction::Help,
         {"a.log"},
         "",
         true},
        {"--version", {"--version"}, false, TAction::Version, {}, "", true},
        {"/? on Windows", {"/?"}, true, TAction::Help, {}, "", true},
        {"/? elsewhere is a file", {"/?"}, false, TAction::Convert, {"/?"}, "", false},
        {"unknown option", {"a.log", "--verbose"}, false, TAction::UsageError, {"a.log"}, "--verbose", true},
        {"unknown short option", {"-x"}, false, TAction::UsageError, {}, "-x", true},
        {"-- ends the options", {"--", "-x.log", "--help"}, false, TAction::Convert, {"-x.log", "--help"}, "", false},
        {"- alone is a file", {"-"}, false, TAction::Convert, {"-"}, "", false},
        {"--headless alone", {"--headless"}, false, TAction::Convert, {}, "", true},
        {"--no-times is a script's run", {"--no-times", "a.log"}, false, TAction::Convert, {"a.log"}, "", true},
        {"options after files",
         {"a.log", "--points", "b.log", "-y"},
         false,
         TAction::Convert,
         {"a.log", "b.log"},
         "",
         true},
    };
    for (const auto& row : cases) {
        const TCommandLine line = ParseCommandLine(row.arguments, row.slashHelp);
        EXPECT_EQ(line.Action, row.action) << row.name;
        EXPECT_EQ(line.Files, row.files) << row.name;
        EXPECT_EQ(line.UnknownOption, row.unknown) << row.name;
        EXPECT_EQ(line.IsScript(), row.script) << row.name;
    }
}

TEST(CommandLine, RunOptionsGoOverTheSettingsAndTheLastWins)
{
    const TOptions settings{{true, kLine, true}};
    TOptions noneSelected = settings;
    noneSelected.SelectForm(std::nullopt);
    const struct {
        std::vector<std::string> arguments;
        TOptions given;
        TOptions expected;
        TOverwriteAnswer answer;
    } cases[] = {
        {{"a.log"}, settings, settings, TOverwriteAnswer::Ask},
        {{"--no-datum"}, settings, {{false, kLine, true}}, TOverwriteAnswer::Ask},
        {{"--points", "--keep-altitude"}, settings, {{true, kPoint, false}}, TOverwriteAnswer::Ask},
        {{"--points", "--line", "--flatten", "--datum"}, settings, {{true, kLine, true}}, TOverwriteAnswer::Ask},
        {{"--line"}, noneSelected, settings, TOverwriteAnswer::Ask},
        {{"--datum"}, noneSelected, noneSelected, TOverwriteAnswer::Ask},
        {{"-y"}, settings, settings, TOverwriteAnswer::Yes},
        {{"--yes", "--no"}, settings, settings, TOverwriteAnswer::No},
        {{"--times"}, settings, {{true, kLine, true, true}}, TOverwriteAnswer::Ask},
        {{"--times", "--no-times"}, {{true, kLine, true, true}}, settings, TOverwriteAnswer::Ask},
        {{"--no-times", "--times"}, settings, {{true, kLine, true, true}}, TOverwriteAnswer::Ask},
    };
    for (const auto& row : cases) {
        const TCommandLine line = ParseCommandLine(row.arguments, false);
        EXPECT_TRUE(line.Apply(row.given) == row.expected) << row.arguments[0];
        EXPECT_EQ(line.Overwrite, row.answer) << row.arguments[0];
    }
    EXPECT_TRUE(ParseCommandLine({"--headless"}, false).Headless);
}

TEST(CommandLine, UsageNamesTheProgramAndEveryOption)
{
    const std::string usage = UsageText("wayfold-cli");
    EXPECT_TRUE(usage.starts_with("使い方: wayfold-cli [オプション...] ファイル...\nUsage: wayfold-cli ")) << usage;
    for (const char* option : {"--help", "--version", "--datum", "--no-datum", "--line", "--points", "--flatten",
                               "--keep-altitude", "--times", "--no-times", "--yes", "--no", "--headless", "--"})
        EXPECT_NE(usage.find(std::string(" ") + option + " "), std::string::npos) << option;
}

// --help is read in a terminal of 80 columns, where a Japanese character
// takes two: its widest line took 93.
TEST(CommandLine, UsageFitsEightyColumns)
{
    const std::string usage = UsageText("wayfold-cli");
    std::size_t start = 0;
    while (start < usage.size()) {
        const std::size_t end = usage.find('\n', start);
        const std::string_view line(usage.data() + start, end - start);
        std::size_t columns = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const auto byte = static_cast<unsigned char>(line[i]);
            if (byte < 0x80)
                ++columns;
            else if (byte >= 0xC0)
                columns += 2; // every non-ASCII character of the usage is a wide one
        }
        EXPECT_LT(columns, 80u) << line;
        start = end + 1;
    }
}

// Double-clicked in Explorer or another file manager, wayfold-cli.exe is
// alone on a console that closes with it; from a shell, the shell shares it.
// Task Scheduler (svchost.exe, taskeng.exe, taskhostw.exe) gives it a console
// of its own too, which nobody may see: the task used to wait there for ever.
TEST(ConsoleProgram, WaitsOnlyWhereItsConsoleClosesWithIt)
{
    const struct {
        unsigned long processes;
        const char* parent;
        bool waits;
    } cases[] = {
        {1, "explorer.exe", true},
        {1, "EXPLORER.EXE", true},
        {1, "AFxW.exe", true},       // あふｗ
        {1, "TOTALCMD64.EXE", true}, // Total Commander
        {1, "dopus.exe", true},      // Directory Opus
        {1, "", true},               // a parent that is gone
        {1, "svchost.exe", false},
        {1, "taskeng.exe", false},
        {1, "taskhostw.exe", false},
        {1, "services.exe", false},
        {1, "cmd.exe", false},
        {1, "powershell.exe", false},
        {1, "pwsh.exe", false},
        {1, "wt.exe", false},
        {1, "OpenConsole.exe", false},
        {1, "conhost.exe", false},
        {2, "explorer.exe", false},
        {2, "cmd.exe", false},
        {0, "explorer.exe", false},
        {3, "powershell.exe", false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(ConsoleClosesWithProgram(row.processes, row.parent), row.waits) << row.processes << " " << row.parent;
}

// The design's place on a screen whose work area does not start at the
// corner (a taskbar on the left or at the top), or is smaller than the window.
TEST(FormDesign, TheWindowIsKeptInsideTheWorkArea)
{
    using form_design::KeepInside;
    using form_design::TPlace;
    const struct {
        const char* name;
        TPlace area;
        TPlace expected;
    } cases[] = {
        {"whole screen", {0, 0, 1920, 1040}, {2, 98, 300, 200}},
        {"taskbar on the left", {62, 0, 1858, 1080}, {62, 98, 300, 200}},
        {"taskbar at the top", {0, 120, 1920, 960}, {2, 120, 300, 200}},
        {"screen to the right of the primary", {1920, 0, 1280, 1024}, {1920, 98, 300, 200}},
        {"area smaller than the window", {0, 0, 250, 150}, {0, 0, 300, 200}},
    };
    for (const auto& row : cases) {
        const TPlace place = KeepInside({2, 98, 300, 200}, row.area);
        EXPECT_EQ(std::tie(place.Left, place.Top, place.Width, place.Height),
                  std::tie(row.expected.Left, row.expected.Top, row.expected.Width, row.expected.Height))
            << row.name;
    }
}

// A log of `fixes` GGA sentences, read in blocks of 4 KiB by an environment
// whose clock moves 150 ms at each look.
std::string LongLog(int fixes)
{
    std::string log;
    for (int k = 0; k < fixes; ++k)
        log += kOneFix;
    return log;
}

TEnvironment SlowEnvironment()
{
    TEnvironment environment = test::TestEnvironment();
    environment.Reading.BlockSize = 4096;
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    environment.Clock = [now] { return *now += std::chrono::milliseconds(150); };
    return environment;
}

// The console's Ctrl+C: the host says stop, and the run says it stopped.
TEST(Intake, AStopRequestedByTheHostEndsTheRunWithoutAWord)
{
    TTempDir dir;
    WriteFile(dir / "long.nmea", LongLog(2000));
    WriteFile(dir / "after.nmea", kOneFix);
    struct THost : TScriptedAppHost {
        mutable int Asked = 0;
        TStopLevel StopLevel() const override { return ++Asked > 5 ? TStopLevel::Now : TStopLevel::None; }
    } host;
    const TIntakeResult result = ConvertFiles({test::Utf8(dir / "long.nmea"), test::Utf8(dir / "after.nmea")},
                                              TConversionOptions{}, host, SlowEnvironment());
    EXPECT_TRUE(result.Stopped);
    EXPECT_FALSE(result.AllConverted);
    EXPECT_TRUE(result.Completed);
    EXPECT_TRUE(host.Shown.empty());
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"after.nmea", "long.nmea"}));
}

// A close during a box: the same query says "after this file"; the file
// being converted ends, the next is not begun, and the run did not stop at once.
TEST(Intake, AStopAfterTheFileEndsTheRunBeforeTheNext)
{
    TTempDir dir;
    WriteFile(dir / "a.nmea", kOneFix);
    WriteFile(dir / "b.nmea", kOneFix);
    struct THost : TScriptedAppHost {
        mutable bool Converting = false;
        TStopLevel StopLevel() const override
        {
            // Asked before each file and while one is read: "after" once the first has begun.
            return std::exchange(Converting, true) ? TStopLevel::AfterFile : TStopLevel::None;
        }
    } host;
    const TIntakeResult result = ConvertFiles({test::Utf8(dir / "a.nmea"), test::Utf8(dir / "b.nmea")},
                                              TConversionOptions{}, host, test::TestEnvironment());
    EXPECT_FALSE(result.Stopped);
    EXPECT_FALSE(result.AllConverted);
    EXPECT_TRUE(result.Completed);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.kml", "a.nmea", "b.nmea"}));
}

// "No data" used to be shown by the conversion while its progress was still
// in the hint ("file 100%" under the box): the intake shows it once the
// conversion has ended its progress and let go of its files.
TEST(Intake, NoDataIsShownAfterTheConversionHasEnded)
{
    TTempDir dir;
    std::string log;
    for (int k = 0; k < 2000; ++k)
        log += "$GPGSV,3,1,11,03,03,111,00*74\r\n";
    WriteFile(dir / "sky.nmea", log);
    struct THost : TScriptedAppHost {
        std::vector<std::string> Calls;
        void ReportProgress(const TProgress&) override
        {
            if (Calls.empty() || Calls.back() != "progress")
                Calls.push_back("progress");
        }
        void EndProgress() override { Calls.push_back("end"); }
        void ShowMessage(std::string_view text) override
        {
            Calls.emplace_back(text);
            TScriptedAppHost::ShowMessage(text);
        }
    } host;
    EXPECT_EQ(ConvertFile(test::Utf8(dir / "sky.nmea"), TConversionOptions{}, host, SlowEnvironment()),
              TConversionOutcome::NoData);
    EXPECT_EQ(host.Calls, (std::vector<std::string>{"progress", "end", "緯度・経度のデータが見つかりませんでした。"}));
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"sky.nmea"}));
}

// A window's stop cuts a waiting read or write short (Windows), which then
// fails: that is the stop, not an error to show.
TEST(Intake, AnErrorAfterTheStopIsTheStop)
{
    TTempDir dir;
    WriteFile(dir / "long.nmea", LongLog(2000));
    WriteFile(dir / "after.nmea", kOneFix);
    struct THost : TScriptedAppHost {
        bool Stop = false;
        TStopLevel StopLevel() const override { return Stop ? TStopLevel::Now : TStopLevel::None; }
    } host;
    TEnvironment environment = test::TestEnvironment();
    environment.Output.Write = [&](const void*, std::size_t, const TOutputWriteStep&) {
        host.Stop = true; // as the window asks, while the write waits
        errno = EIO;
        return -1L;
    };
    const TIntakeResult result = ConvertFiles({test::Utf8(dir / "long.nmea"), test::Utf8(dir / "after.nmea")},
                                              TConversionOptions{}, host, environment);
    EXPECT_TRUE(result.Stopped);
    EXPECT_TRUE(result.Completed);
    EXPECT_TRUE(host.Shown.empty()) << host.Shown.front().Text;
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"after.nmea", "long.nmea"}));
}

// A stop while the commit's flush waits (a USB stick, a network share): the
// new file is not put in place; the earlier one stays, and nothing else.
TEST(Intake, AStopDuringTheCommitsFlushKeepsTheEarlierOutput)
{
    TTempDir dir;
    WriteFile(dir / "walk.nmea", kOneFix);
    WriteFile(dir / "walk.kml", "earlier");
    struct THost : TScriptedAppHost {
        bool Stop = false;
        TStopLevel StopLevel() const override { return Stop ? TStopLevel::Now : TStopLevel::None; }
    } host;
    host.Answers = {true};
    TEnvironment environment = test::TestEnvironment();
    environment.Output.Sync = [&](TOutputSyncTarget target, const TOutputStep& system) {
        if (target == TOutputSyncTarget::FileData)
            host.Stop = true; // as the window asks, while the flush waits
        return system();
    };
    const TIntakeResult result = ConvertFiles({test::Utf8(dir / "walk.nmea")}, TConversionOptions{}, host, environment);
    EXPECT_TRUE(result.Stopped);
    EXPECT_EQ(ReadFile(dir / "walk.kml"), "earlier");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"walk.kml", "walk.nmea"}));
    ASSERT_EQ(host.Shown.size(), 1u) << "only the overwrite question";
}

// A stop that comes once the rename is done (the signal in the middle of the
// commit's last steps) no longer unmakes the file: it is converted, and the
// batch stops after it.
TEST(Intake, AStopOnceTheRenameIsDoneKeepsTheFileConverted)
{
    for (const bool last : {true, false}) {
        TTempDir dir;
        WriteFile(dir / "walk.nmea", kOneFix);
        WriteFile(dir / "walk.kml", "earlier");
        WriteFile(dir / "after.nmea", kOneFix);
        struct THost : TScriptedAppHost {
            bool Stop = false;
            TStopLevel StopLevel() const override { return Stop ? TStopLevel::Now : TStopLevel::None; }
        } host;
        TEnvironment environment = test::TestEnvironment();
        environment.Output.Rename = [&](const TOutputStep& system) {
            const bool renamed = system();
            host.Stop = true; // as Ctrl+C comes, just after the rename
            return renamed;
        };
        std::vector<TInputFile> files = {test::Utf8(dir / "walk.nmea")};
        if (!last)
            files.push_back(test::Utf8(dir / "after.nmea"));
        const TIntakeResult result = ConvertFiles(files, TConversionOptions{}, host, environment);
        EXPECT_TRUE(result.Stopped);
        EXPECT_EQ(result.AllConverted, last) << "only a file after it is not converted";
        EXPECT_NE(ReadFile(dir / "walk.kml"), "earlier");
        EXPECT_FALSE(std::filesystem::exists(dir / "after.kml"));
        ASSERT_EQ(host.Shown.size(), 1u) << "only the overwrite question";
    }
}

// The question drops what was typed before it, and reads its whole line: the
// rest of "n" and 70 "o"s does not answer the next question.
TEST(ConsoleHost, AnAnswerIsOneWholeLine)
{
    const std::string typed = "n" + std::string(70, 'o') + "\nN\nyes\n";
    std::FILE* in = std::tmpfile();
    std::fputs(typed.c_str(), in);
    std::rewind(in);
    std::FILE* err = std::tmpfile();
    TConsoleHost host(in, err, true);
    EXPECT_FALSE(host.ConfirmOkCancel("Wayfold", "a?"));
    EXPECT_FALSE(host.ConfirmOkCancel("Wayfold", "b?"));
    EXPECT_TRUE(host.ConfirmOkCancel("Wayfold", "c?"));
    EXPECT_FALSE(host.ConfirmOkCancel("Wayfold", "d?")) << "the end of the input is Cancel";
}

// A file's name with a line feed, a carriage return or another control
// character stays on its line, the characters shown as their pictures.
TEST(ConsoleHost, ANameCannotForgeALine)
{
    std::FILE* err = std::tmpfile();
    TConsoleHost host(stdin, err, false);
    host.SetCurrentFile("a\nWayfold: b.nmea\r\x1b[2K\x01.nmea");
    host.ShowMessage("緯度・経度のデータが見つかりませんでした。\x1b[1m");
    const std::string written = test::TextWrittenTo(err);
    // Redirected on Windows, the pictures are '?' in the console's code page.
    if (!SlashHelpIsCustomary()) {
        EXPECT_EQ(written, "Wayfold: a␊Wayfold: b.nmea␍␛[2K␁.nmea: 緯度・経度のデータが見つかりませんでした。␛[1m\n");
    }
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1);
    EXPECT_TRUE(written.ends_with("\n"));
    EXPECT_EQ(std::count_if(written.begin(), written.end() - 1, [](char c) { return IsControl(c); }), 0) << written;
}

TEST(ConsoleHost, MessagesOnOneLineAndPromptsCancelledWithoutATerminal)
{
    std::FILE* err = std::tmpfile();
    TConsoleHost host(stdin, err, false);
    host.ShowMessage("ファイルが開けません。\nlog.nmea");
    EXPECT_FALSE(host.ConfirmOkCancel("Look", "出力ファイル: a.pot がすでに存在します.　上書きしますか？"));
    EXPECT_EQ(test::TextWrittenTo(err),
              "Wayfold: ファイルが開けません。 log.nmea\n"
              "Wayfold: 出力ファイル: a.pot がすでに存在します.　上書きしますか？\n"
                  + std::string("Wayfold: ") + (TerminalIsCalledConsole() ? "コンソール" : "端末")
                  + "で確認できないため、上書きしませんでした (上書きするには --yes)\n");
}

// In a batch of fifty files, a message says which one it is about, in the
// same frame whichever box it stands for (the KML direction's is captioned
// "Look").
TEST(ConsoleHost, MessagesDuringAFileNameIt)
{
    std::FILE* err = std::tmpfile();
    TConsoleHost host(stdin, err, false, TOverwriteAnswer::No);
    host.SetCurrentFile("tracks/walk.nmea");
    host.ShowMessage("緯度・経度のデータが見つかりませんでした。");
    EXPECT_FALSE(host.ConfirmOkCancel("Look", "q?"));
    host.SetCurrentFile({});
    host.ShowError("wayfold.ini に書き込めません");
    EXPECT_EQ(test::TextWrittenTo(err),
              "Wayfold: tracks/walk.nmea: 緯度・経度のデータが見つかりませんでした。\n"
              "Wayfold: tracks/walk.nmea: 上書きしませんでした (上書きするには --yes)\n"
              "Wayfold: wayfold.ini に書き込めません\n");
}

// The rate on the terminal is the input's bytes a second: it counted the
// pre-scan's reading too, and showed 1,306 MB/s for a 1 GB log read at 635.
TEST(ConsoleHost, ProgressRateIsTheInputsBytesASecond)
{
    std::FILE* err = std::tmpfile();
    TConsoleHost host(stdin, err, false, TOverwriteAnswer::Ask, [] { return std::size_t{80}; });
    // 1 GB read twice (pre-scan and records): three quarters done after 1.2 s.
    host.ReportProgress({"big.nmea", 1'500'000'000, 2'000'000'000, 1.2, 1'000'000'000});
    EXPECT_EQ(test::TextWrittenTo(err), "\rbig.nmea  75%  625.0 MB/s");
}

// A name's escape sequence cleared the screen or retitled the terminal, and a
// name longer than the terminal wrapped the line into a new row at every redraw.
TEST(ConsoleHost, ProgressLineShowsControlsAsPicturesAndFitsTheTerminal)
{
    const struct {
        const char* name;
        std::size_t columns;
        std::string file;
        std::string line; // a redirected Windows stream has no picture: '?'
    } cases[] = {
        {"escape sequences", 80, "\x1b[2J\x1b]0;x\a.nmea",
         IsPathSeparator('\\') ? "\r?[2J?]0;x?.nmea  75%  625.0 MB/s"
                               : "\r\u241b[2J\u241b]0;x\u2407.nmea  75%  625.0 MB/s"},
        {"a long name gives up its beginning", 30, "tracks/2024/mountains/walk.nmea",
         "\r...walk.nmea  75%  625.0 MB/s"},
        {"wide characters count two columns", 30, "山山山山山山山山山山.nmea", "\r...山山.nmea  75%  625.0 MB/s"},
        // Below 18 columns the line wrapped: the rate goes first, then the
        // name, then the percentage alone; then nothing.
        {"the name's end without the rate", 17, "tracks-of-the-week.nmea", "\r...eek.nmea  75%"},
        {"the name cut to its last character", 10, "tracks-of-the-week.nmea", "\r...a  75%"},
        {"the percentage alone", 9, "tracks-of-the-week.nmea", "\r75%"},
        {"the percentage alone, narrowest", 4, "tracks-of-the-week.nmea", "\r75%"},
        {"nothing", 3, "tracks-of-the-week.nmea", ""},
        {"no columns at all", 0, "tracks-of-the-week.nmea", ""},
        // Emoji, and what a Japanese terminal shows wide, take two columns.
        {"an emoji of the symbol blocks, whole where it fits", 27, "山⛰.nmea",
         IsPathSeparator('\\') ? "\r山?.nmea  75%  625.0 MB/s" : "\r山⛰.nmea  75%  625.0 MB/s"}, // no ⛰ in CP932
        {"an emoji of the symbol blocks, cut where two columns do not fit", 26, "山⛰.nmea",
         "\r....nmea  75%  625.0 MB/s"},
        {"circled numbers and ※", 20, "①②※記録.nmea", "\r...※記録.nmea  75%"},
    };
    for (const auto& c : cases) {
        std::FILE* err = std::tmpfile();
        TConsoleHost host(stdin, err, false, TOverwriteAnswer::Ask, [&c] { return c.columns; });
        host.ReportProgress({c.file, 1'500'000'000, 2'000'000'000, 1.2, 1'000'000'000});
        const std::string written = test::TextWrittenTo(err);
        EXPECT_EQ(written, c.line) << c.name;
        if (!written.empty()) {
            EXPECT_LT(TerminalColumns(written.substr(1)), c.columns) << c.name;
        }
    }
}

// The width is read at every redraw: a terminal narrowed during the run got
// lines, and the blanks that pad them over the last one, of the old width.
TEST(ConsoleHost, AResizedTerminalGetsLinesOfItsNewWidth)
{
    std::FILE* err = std::tmpfile();
    std::size_t columns = 60;
    TConsoleHost host(stdin, err, false, TOverwriteAnswer::Ask, [&columns] { return columns; });
    host.ReportProgress({"tracks-of-the-week.nmea", 1'500'000'000, 2'000'000'000, 1.2, 1'000'000'000});
    columns = 12;
    host.ReportProgress({"tracks-of-the-week.nmea", 1'600'000'000, 2'000'000'000, 1.3, 1'000'000'000});
    host.EndProgress();
    EXPECT_EQ(test::TextWrittenTo(err), "\rtracks-of-the-week.nmea  75%  625.0 MB/s\r...mea  80%\r           \r");
}

TEST(ConsoleHost, AnswersGivenOnTheCommandLine)
{
    std::FILE* err = std::tmpfile();
    // Even on a terminal: the question is not asked, nor printed.
    EXPECT_TRUE(TConsoleHost(stdin, err, true, TOverwriteAnswer::Yes).ConfirmOkCancel("Look", "q?"));
    EXPECT_FALSE(TConsoleHost(stdin, err, true, TOverwriteAnswer::No).ConfirmOkCancel("Look", "q?"));
    EXPECT_EQ(test::TextWrittenTo(err), "Wayfold: 上書きしませんでした (上書きするには --yes)\n");
}

} // namespace
} // namespace wayfold
