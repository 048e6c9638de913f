#include "runtime/errors.h"
#include "runtime/output_file.h"
#include "runtime/paths.h"
#include "scripted_host.h"
#include "test_support.h"
#include "track2kml/conversion_run.h"
#include "kml/kml_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace wayfold {
namespace {

using test::ReadFile;
using test::TScriptedHost;
using test::TTempDir;
using test::WriteFile;

TConversionOptions OptionsOf(TDisplayForm form, bool h0, bool transGeo = false)
{
    TConversionOptions options;
    options.Form = form;
    options.FlattenAltitudes = h0;
    options.ShiftTokyoDatum = transGeo;
    return options;
}

// Converts `content` saved as `name` in a fresh folder; returns the document.
std::string Convert(const std::string& name, std::string_view content, const TConversionOptions& options,
                    const TEnvironment& environment = test::TestEnvironment())
{
    TTempDir dir;
    WriteFile(dir / name, content);
    TScriptedHost host;
    EXPECT_EQ(ConvertAs(kTrackLogToKml, test::Utf8(dir / name), options, host, environment),
              TConversionOutcome::Converted);
    EXPECT_TRUE(host.Shown.empty());
    return ReadFile((dir / name).replace_extension(".kml"));
}

std::string EmptyDocument(TDisplayForm form)
{
    TTempDir dir;
    {
        TOutputFile out((dir / "empty.kml").string());
        TKmlDocument document(out, form);
        document.WriteHead("empty");
        document.WriteTail();
        out.Commit();
    }
    return ReadFile(dir / "empty.kml");
}

TEST(KmlDocument, EmptyDocumentsOfBothForms)
{
    test::ExpectMatchesGolden(EmptyDocument(TDisplayForm::Line), "empty-line.kml");
    test::ExpectMatchesGolden(EmptyDocument(TDisplayForm::Point), "empty-point.kml");
}

constexpr std::string_view kTwoPoints =
    "ORD=POI/ido=35'39'31'0'/kei=139'44'43'5'/altitude=12.25\r\n"
    "ORD=POI/tex=A & B <C>/ido=-35'15'00'0'/kei=-139'30'00'0'/altitude=-12.25\r\n";

TEST(KmlDocument, TwoPointsInBothForms)
{
    test::ExpectMatchesGolden(Convert("two.pot", kTwoPoints, OptionsOf(TDisplayForm::Line, false)), "two-line.kml");
    test::ExpectMatchesGolden(Convert("two.pot", kTwoPoints, OptionsOf(TDisplayForm::Point, false)), "two-point.kml");
}

TEST(KmlDocument, NamesOfTheFolder)
{
    const struct {
        const char* file;
        const char* expectedName;
    } cases[] = {
        {"歩き & <道>.log", "             歩き &amp; &lt;道>\r\n"},
        {"歩き & 道.log", "             歩き &amp; 道\r\n"},
        {"walk.2024.log", "             walk.2024\r\n"},
        {"walk", "             walk\r\n"},
    };
    for (const auto& row : cases) {
        if (IsPathSeparator('\\') && std::string_view(row.file).find('<') != std::string_view::npos)
            continue; // Windows allows no "<" in a file's name
        const std::string document = Convert(row.file, kTwoPoints, OptionsOf(TDisplayForm::Line, true));
        EXPECT_NE(document.find(std::string("          <name>\r\n") + row.expectedName), std::string::npos) << row.file;
    }
}

TEST(ConversionRun, AltitudesLiftedByTheLowestGgaAltitude)
{
    const std::string log = ReadFile(test::FixturePath("altitudes.nmea"));
    test::ExpectMatchesGolden(Convert("altitudes.nmea", log, OptionsOf(TDisplayForm::Line, false)),
                              "altitudes-line.kml");
    test::ExpectMatchesGolden(Convert("altitudes.nmea", log, OptionsOf(TDisplayForm::Point, false)),
                              "altitudes-point.kml");
    test::ExpectMatchesGolden(Convert("altitudes.nmea", log, OptionsOf(TDisplayForm::Line, true)),
                              "altitudes-flat.kml");
}

TEST(ConversionRun, MixedFileOfGgaRawAndPot)
{
    const std::string log = ReadFile(test::FixturePath("mixed.log"));
    test::ExpectMatchesGolden(Convert("mixed.log", log, OptionsOf(TDisplayForm::Line, false)), "mixed-line.kml");
    test::ExpectMatchesGolden(Convert("mixed.log", log, OptionsOf(TDisplayForm::Point, false)), "mixed-point.kml");
}

// Under a UTF-8 locale a Shift-JIS table was not recognised by its header, and
// Japanese names became U+FFFD.
TEST(ConversionRun, ShiftJisFilesUnderAUtf8Locale)
{
    const TCodePage cp932 = TCodePage::Named("CP932");
    TEnvironment shiftJisLocale = test::TestEnvironment();
    ChooseFileCodePages(shiftJisLocale, cp932);
    TEnvironment utf8Locale = test::TestEnvironment();
    utf8Locale.FallbackCodePage = cp932;

    const std::string pot =
        "ORD=POI/tex=東京駅/ido=35'40'52'0'/kei=139'46'00'0'/alt=3.00\r\n"
        "ORD=POI/tex=皇居/ido=35'41'07'0'/kei=139'45'10'0'/alt=20.00\r\n";
    const struct {
        const char* name;
        const char* file;
        std::string content;
        const TEnvironment& reference; // the locale the file was written in
        const char* shows;
    } cases[] = {
        {"shift-jis csv table", "table.csv", ReadFile(test::FixturePath("table.csv")), shiftJisLocale, "<Placemark>"},
        {"shift-jis pot names", "names.pot", cp932.Encode(pot), shiftJisLocale, "<name> 東京駅 </name>"},
        {"utf-8 pot names stay utf-8", "names.pot", pot, test::TestEnvironment(), "<name> 皇居 </name>"},
        // The sentence before the first invalid byte is read again in CP932.
        {"shift-jis after a sentence outside ascii", "mixed.log",
         "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,-3.0,M,\x93\x8C,M,,*47\r\n" + cp932.Encode(pot), shiftJisLocale,
         "<name> 皇居 </name>"},
    };
    for (const auto& row : cases) {
        const std::string document = Convert(row.file, row.content, OptionsOf(TDisplayForm::Point, false), utf8Locale);
        EXPECT_EQ(document, Convert(row.file, row.content, OptionsOf(TDisplayForm::Point, false), row.reference))
            << row.name;
        EXPECT_NE(document.find(row.shows), std::string::npos) << row.name << "\n" << document;
    }
    test::ExpectMatchesGolden(Convert("table.csv", ReadFile(test::FixturePath("table.csv")),
                                      OptionsOf(TDisplayForm::Point, true), utf8Locale),
                              "table-point.kml");
}

// Every option on logs where the pre-scan matters, under a UTF-8 locale with
// Shift-JIS as the fallback: each golden file holds the eight documents (or
// the outcome) as the run with its whole pre-scan wrote them, before the
// pre-scan learnt to stop at the first GGA or GNS and the code page was
// decided during the record pass.
TEST(ConversionRun, EveryOptionAsWithTheWholePreScan)
{
    TEnvironment environment = test::TestEnvironment();
    environment.FallbackCodePage = TCodePage::Named("CP932");
    for (const char* name :
         {"rmc-only.nmea", "gga-late.nmea", "gns-only.nmea", "negative-altitudes.nmea", "shift-jis-late.log",
          "byte-order-mark.log", "table.csv", "pot-and-raw.log", "bad-altitude.nmea"}) {
        const std::string content = ReadFile(test::FixturePath(std::string("one-pass/") + name));
        std::string all;
        for (const bool shift : {false, true})
            for (const TDisplayForm form : {TDisplayForm::Line, TDisplayForm::Point})
                for (const bool flatten : {true, false}) {
                    all += "== datum " + std::to_string(shift) + ", form "
                        + (form == TDisplayForm::Line ? "line" : "point") + ", flatten " + std::to_string(flatten)
                        + "\n";
                    TTempDir dir;
                    WriteFile(dir / name, content);
                    TScriptedHost host;
                    try {
                        const TConversionOutcome outcome = ConvertAs(
                            kTrackLogToKml, test::Utf8(dir / name), OptionsOf(form, flatten, shift), host, environment);
                        if (outcome == TConversionOutcome::Converted)
                            all += ReadFile((dir / name).replace_extension(".kml"));
                        else
                            all += "no data\n";
                    } catch (const std::exception& error) {
                        all += std::string("error: ") + error.what() + "\n";
                    }
                }
        test::ExpectMatchesGolden(all, std::string("one-pass/") + name + ".txt");
    }
}

// A photo renamed .log between two fixes: its 3 MB line, not UTF-8 and with
// no line end of its own, is passed over as a line with no position, and does
// not decide the file's code page.
TEST(ConversionRun, ALineLongerThanAnyRecordIsPassedOver)
{
    const std::string fix = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    std::string junk(3 << 20, '\xFF');
    for (std::size_t i = 0; i < junk.size(); i += 97)
        junk[i] = static_cast<char>(i);
    std::replace(junk.begin(), junk.end(), '\n', ' ');
    std::replace(junk.begin(), junk.end(), '\x1A', ' '); // which ends a file
    const std::string name = "ORD=POI/tex=歩道/ido=35'39'31'0'/kei=139'44'30'0'/altitude=12.0\r\n";
    TEnvironment environment = test::TestEnvironment();
    environment.FallbackCodePage = TCodePage::Named("CP932");
    const std::string document =
        Convert("walk.log", fix + junk + "\r\n" + name + fix, OptionsOf(TDisplayForm::Point, true), environment);
    EXPECT_EQ(document, Convert("walk.log", fix + name + fix, OptionsOf(TDisplayForm::Point, true), environment));
    EXPECT_NE(document.find("<name> 歩道 </name>"), std::string::npos);
}

TEST(ConversionRun, CsvTableInTheSystemCodePage)
{
    TEnvironment environment = test::TestEnvironment();
    ChooseFileCodePages(environment, TCodePage::Named("CP932"));
    const std::string table = ReadFile(test::FixturePath("table.csv"));
    test::ExpectMatchesGolden(Convert("table.csv", table, OptionsOf(TDisplayForm::Point, true), environment),
                              "table-point.kml");

    // With "," as the user's decimal separator the integers read the same,
    // and "503000000.5" is no number.
    environment.Locale.DecimalSeparator = ',';
    TTempDir dir;
    WriteFile(dir / "table.csv", table);
    TScriptedHost host;
    test::ExpectErrorMessage<ConversionError>(
        [&] { ConvertAs(kTrackLogToKml, (dir / "table.csv").string(), TConversionOptions{}, host, environment); },
        "'503000000.5' は浮動小数点数ではありません");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"table.csv"});
}

// Notepad saves UTF-8, Excel's "CSV UTF-8" adds a byte-order mark: both used
// to fail on a Japanese Windows ("no data": the header read as CP932), and the
// mark hid the header on Linux too. A file that is valid UTF-8 is now read as
// UTF-8 under every system code page; any other in the system's (CP932 where
// that is UTF-8).
TEST(ConversionRun, EachFilesCodePage)
{
    const TCodePage cp932 = TCodePage::Named("CP932");
    const std::string shiftJis = ReadFile(test::FixturePath("table.csv"));
    std::string scratch;
    const std::string utf8(cp932.Decode(shiftJis, scratch));
    const std::string nmea = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    const struct {
        const char* name;
        std::string content;
        bool converted[3]; // under the system code pages 932, UTF-8 and 1252
    } files[] = {
        {"utf-8", utf8, {true, true, true}},
        {"utf-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8, {true, true, true}},
        {"cp932", shiftJis, {true, true, false}}, // 1252 reads another header
        {"ascii", nmea, {true, true, true}},
        {"empty", "", {false, false, false}},
    };
    const char* systems[] = {"CP932", "UTF-8", "CP1252"};
    for (int system = 0; system < 3; ++system) {
        TEnvironment environment = test::TestEnvironment();
        ChooseFileCodePages(environment, TCodePage::Named(systems[system]));
        for (const auto& file : files) {
            SCOPED_TRACE(std::string(file.name) + " under " + systems[system]);
            TTempDir dir;
            WriteFile(dir / "table.csv", file.content);
            TScriptedHost host;
            const TConversionOutcome outcome = ConvertAs(kTrackLogToKml, test::Utf8(dir / "table.csv"),
                                                         OptionsOf(TDisplayForm::Point, true), host, environment);
            EXPECT_EQ(outcome == TConversionOutcome::Converted, file.converted[system]);
            if (outcome == TConversionOutcome::Converted && file.content != nmea)
                test::ExpectMatchesGolden(ReadFile(dir / "table.kml"), "table-point.kml");
        }
    }
}

// A Shift-JIS log whose first line outside ASCII is also valid UTF-8 ("ﾃｩ"
// reads as "é") shows its code page only at a later line: the facts of the
// early sentences are those of the file's code page. Here the first line is a
// GGA sentence only as CP932 reads it (its tag is the fourth character on),
// and its altitude of -20 m lifts every altitude by 20 m.
TEST(ConversionRun, ALaterLineDecidesTheCodePageOfTheEarlierSentences)
{
    TEnvironment environment = test::TestEnvironment();
    ChooseFileCodePages(environment, TCodePage::Named("UTF-8"));
    const std::string log =
        "$\xC3\xA9GGA,000000,3540.000,N,13946.000,E,1,08,0.9,-20.0,M,,M,,*00\r\n"
        "\x93\x8C\x8B\x9E\r\n" // 東京
        "$GPGGA,000001,3541.000,N,13947.000,E,1,08,0.9,10.0,M,,M,,*00\r\n";
    const std::string document = Convert("walk.nmea", log, OptionsOf(TDisplayForm::Line, false), environment);
    EXPECT_NE(document.find("        139.76666667,35.66666667,0.0\r\n"), std::string::npos) << document;
    EXPECT_NE(document.find("        139.78333333,35.68333333,30.0\r\n"), std::string::npos) << document;
}

// A byte-order mark used to join the first line: an NMEA log and a POT file
// lost their first point.
TEST(ConversionRun, AByteOrderMarkKeepsTheFirstPoint)
{
    const std::string bom = "\xEF\xBB\xBF";
    const std::string nmea = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    const std::string pot = "ORD=POI/tex=東京駅/ido=35'40'52'0'/kei=139'46'00'0'/alt=3.00\r\n";
    for (const std::string& content : {nmea, pot}) {
        const std::string plain = Convert("log.txt", content, OptionsOf(TDisplayForm::Point, false));
        EXPECT_EQ(Convert("log.txt", bom + content, OptionsOf(TDisplayForm::Point, false)), plain);
        EXPECT_NE(plain.find("<Placemark>"), std::string::npos);
    }
}

TEST(ConversionRun, CsvWithDecimalComma)
{
    TEnvironment environment = test::TestEnvironment();
    environment.Locale.DecimalSeparator = ',';
    const std::string document = Convert("table.csv", "経度[ms] 緯度[ms]\n502834567 128834567 Home\n",
                                         OptionsOf(TDisplayForm::Line, true), environment);
    EXPECT_NE(document.find("        139.67626861,35.78737972,0.0\r\n"), std::string::npos);
}

TEST(ConversionRun, TokyoDatumShiftedInBothForms)
{
    const std::string log = ReadFile(test::FixturePath("tokyo.nmea"));
    test::ExpectMatchesGolden(Convert("tokyo.nmea", log, OptionsOf(TDisplayForm::Line, false, true)), "tokyo-line.kml");
    test::ExpectMatchesGolden(Convert("tokyo.nmea", log, OptionsOf(TDisplayForm::Point, false, true)),
                              "tokyo-point.kml");
}

TEST(ConversionRun, ExistingOutputAndCancelLeavesItUntouched)
{
    TTempDir dir;
    WriteFile(dir / "walk.nmea", ReadFile(test::FixturePath("altitudes.nmea")));
    WriteFile(dir / "walk.kml", "old document\n");
    TScriptedHost host;
    host.Answers = {false};
    EXPECT_EQ(
        ConvertAs(kTrackLogToKml, (dir / "walk.nmea").string(), TConversionOptions{}, host, test::TestEnvironment()),
        TConversionOutcome::Declined);
    ASSERT_EQ(host.Shown.size(), 1u);
    EXPECT_EQ(host.Shown[0].Caption, "Wayfold");
    EXPECT_EQ(host.Shown[0].Text, "出力ファイル: walk.kml がすでに存在します.   上書きしますか？");
    EXPECT_EQ(ReadFile(dir / "walk.kml"), "old document\n");

    host.Answers = {true};
    EXPECT_EQ(
        ConvertAs(kTrackLogToKml, (dir / "walk.nmea").string(), TConversionOptions{}, host, test::TestEnvironment()),
        TConversionOutcome::Converted);
    EXPECT_TRUE(ReadFile(dir / "walk.kml").starts_with("<?xml"));
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"walk.kml", "walk.nmea"}));
}

// A name the system reads otherwise than it is written: "a\0.nmea" opened
// the log "a", whose output "a\0.kml" was "a" too, and OK replaced the log
// with its own KML. Nothing is asked, nothing written.
TEST(ConversionRun, AnOutputTheSystemReadsAsItsInputIsRefused)
{
    const bool windows = FileNamesIgnoreCase();
    const struct {
        const char* name;
        const char* stored; // the log, as the folder lists it
        std::string given;  // its name, as the run is given it
        bool onPosix;
    } cases[] = {
        {"cut at a NUL", "a", std::string("a\0.nmea", 7), true},
        {"a trailing blank, which Windows drops", "walk.kml", "walk.kml ", false},
    };
    const std::string log = ReadFile(test::FixturePath("altitudes.nmea"));
    for (const auto& c : cases) {
        if (!windows && !c.onPosix)
            continue;
        TTempDir dir;
        WriteFile(dir / c.stored, log);
        TScriptedHost host;
        const std::string given = test::Utf8(dir.Path()) + (windows ? "\\" : "/") + c.given;
        EXPECT_EQ(ConvertAs(kTrackLogToKml, given, TConversionOptions{}, host, test::TestEnvironment()),
                  TConversionOutcome::OutputIsTheInput)
            << c.name;
        EXPECT_TRUE(host.Shown.empty()) << c.name;
        EXPECT_EQ(ReadFile(dir / c.stored), log) << c.name;
        EXPECT_EQ(dir.Names(), std::vector<std::string>{c.stored}) << c.name;
    }
}

// An earlier output that is a hard link of the input is an entry of its own:
// asked about and replaced as any earlier output, the input kept.
TEST(ConversionRun, AnEarlierOutputThatIsAHardLinkOfTheInputIsReplaced)
{
    // Wine's rename cannot replace a link of a file that is open (the input,
    // here): the commit finds the output held by another program.
    if (FileNamesIgnoreCase())
        GTEST_SKIP() << "the output is held under Wine";
    TTempDir dir;
    const std::string log = ReadFile(test::FixturePath("altitudes.nmea"));
    WriteFile(dir / "walk.nmea", log);
    std::filesystem::create_hard_link(dir / "walk.nmea", dir / "walk.kml");
    TScriptedHost host;
    EXPECT_EQ(
        ConvertAs(kTrackLogToKml, test::Utf8(dir / "walk.nmea"), TConversionOptions{}, host, test::TestEnvironment()),
        TConversionOutcome::Converted);
    ASSERT_EQ(host.Shown.size(), 1u);
    EXPECT_EQ(host.Shown[0].Kind, "prompt");
    EXPECT_TRUE(ReadFile(dir / "walk.kml").starts_with("<?xml"));
    EXPECT_EQ(ReadFile(dir / "walk.nmea"), log);
}

// The run says so; its message is the intake's, once the run has let go.
TEST(ConversionRun, NoDataLeavesNoFile)
{
    const struct {
        const char* name;
        const char* content;
    } cases[] = {
        {"empty file", ""},
        {"only other sentences", "$GPGSV,3,1,11,03,03,111,00*74\r\n$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*48\r\n"},
        {"latitude without longitude", "$GPGGA,1,4807.038,N,,E,1,08,0.9,1.0,M\r\n"},
    };
    for (const auto& row : cases) {
        TTempDir dir;
        WriteFile(dir / "log.txt", row.content);
        TScriptedHost host;
        EXPECT_EQ(
            ConvertAs(kTrackLogToKml, (dir / "log.txt").string(), TConversionOptions{}, host, test::TestEnvironment()),
            TConversionOutcome::NoData)
            << row.name;
        EXPECT_TRUE(host.Shown.empty()) << row.name;
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"log.txt"}) << row.name;
    }
}

TEST(ConversionRun, NoDataKeepsAnEarlierDocument)
{
    TTempDir dir;
    WriteFile(dir / "log.txt", "nothing here\n");
    WriteFile(dir / "log.kml", "earlier");
    TScriptedHost host;
    EXPECT_EQ(
        ConvertAs(kTrackLogToKml, (dir / "log.txt").string(), TConversionOptions{}, host, test::TestEnvironment()),
        TConversionOutcome::NoData);
    EXPECT_EQ(ReadFile(dir / "log.kml"), "earlier");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"log.kml", "log.txt"}));
}

TEST(ConversionRun, ReadOnlyExistingOutputRaisesInOutError)
{
    TTempDir dir;
    WriteFile(dir / "walk.nmea", ReadFile(test::FixturePath("altitudes.nmea")));
    WriteFile(dir / "walk.kml", "old");
    std::filesystem::permissions(dir / "walk.kml", std::filesystem::perms::owner_read);
    TScriptedHost host;
    test::ExpectError<InOutError>(
        [&] {
            ConvertAs(kTrackLogToKml, (dir / "walk.nmea").string(), TConversionOptions{}, host,
                      test::TestEnvironment());
        },
        "walk.kml");
    EXPECT_EQ(ReadFile(dir / "walk.kml"), "old");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"walk.kml", "walk.nmea"}));
}

TEST(ConversionRun, ErrorInTheRecordPassLeavesNoPartialFile)
{
    TTempDir dir;
    WriteFile(dir / "walk.log",
              "$GPRMC,1,A,3540.000,N,13940.000,E,,,,,,A\r\n"
              "ORD=POI/ido=35'39'31'0'/kei=139'44'43'5'/altitude=12.5m\r\n");
    WriteFile(dir / "walk.kml", "earlier");
    TScriptedHost host;
    test::ExpectErrorMessage<ConversionError>(
        [&] {
            ConvertAs(kTrackLogToKml, (dir / "walk.log").string(), TConversionOptions{}, host, test::TestEnvironment());
        },
        "'12.5m' は浮動小数点数ではありません");
    EXPECT_EQ(ReadFile(dir / "walk.kml"), "earlier");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"walk.kml", "walk.log"}));
}

TEST(ConversionRun, ErrorInThePreScanCreatesNoFile)
{
    TTempDir dir;
    WriteFile(dir / "walk.nmea", "$GPGGA,1,4807.038,N,01131.000,E,1,08,0.9,12.5m,M,46.9,M,,*47\r\n");
    TScriptedHost host;
    EXPECT_THROW(
        ConvertAs(kTrackLogToKml, (dir / "walk.nmea").string(), TConversionOptions{}, host, test::TestEnvironment()),
        ConversionError);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"walk.nmea"});
}

// Two altitudes near the largest double: the lift takes one past it. The run
// ends with an error quoting that altitude's field, a sentence's or a POT
// record's, that says the lift is at fault (it said the number was no
// number); no INF is written.
TEST(ConversionRun, AnAltitudeLiftedPastTheLargestDoubleIsRefused)
{
    const std::string lowest = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,-1e308,M,46.9,M,,*47\r\n";
    const std::pair<std::string, std::string> highest[] = {
        {"$GPGGA,123520,4807.038,N,01131.000,E,1,08,0.9,1.5e308,M,46.9,M,,*47\r\n", "1.5e308"},
        {"ORD=POI/tex=a/ido=35'39'31'0'/kei=139'44'43'5'/Altitude=17e307/x\r\n", "17e307"},
    };
    for (const auto& [line, field] : highest) {
        TTempDir dir;
        WriteFile(dir / "walk.log", lowest + line);
        TScriptedHost host;
        test::ExpectErrorMessage<ConversionError>(
            [&] {
                ConvertAs(kTrackLogToKml, (dir / "walk.log").string(), {false, TDisplayForm::Line, false}, host,
                          test::TestEnvironment());
            },
            "'" + field + "' は、最も低い高度を 0 m に持ち上げると大きくなりすぎて扱えません");
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"walk.log"}));
    }
}

// With altitudes kept the log is read once, its lowest altitude found on the
// way; a log that fails still fails with the error it gave when its lowest
// altitude was known before its records were read: an altitude that is no
// number anywhere in it, or a lift that an earlier line cannot take, comes
// before a latitude that is no number.
TEST(ConversionRun, WithAltitudesKeptAnAltitudeErrorStillComesFirst)
{
    const std::string badLatitude = "$GPGGA,123519,48x7.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    const std::string badAltitude = "$GPGGA,123520,4807.038,N,01131.000,E,1,08,0.9,12x,M,46.9,M,,*47\r\n";
    const std::string highest = "$GPGGA,123521,4807.038,N,01131.000,E,1,08,0.9,1.5e308,M,46.9,M,,*47\r\n";
    const std::string lowest = "$GPGGA,123522,4807.038,N,01131.000,E,1,08,0.9,-1e308,M,46.9,M,,*47\r\n";
    const struct {
        const char* name;
        std::string log;
        std::string message;
    } rows[] = {
        {"latitude alone", badLatitude + lowest, "'48x7.038' は浮動小数点数ではありません"},
        {"an altitude after it", badLatitude + badAltitude, "'12x' は浮動小数点数ではありません"},
        {"a lift before it", highest + badLatitude + lowest,
         "'1.5e308' は、最も低い高度を 0 m に持ち上げると大きくなりすぎて扱えません"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TTempDir dir;
        WriteFile(dir / "walk.log", row.log);
        TScriptedHost host;
        test::ExpectErrorMessage<ConversionError>(
            [&] {
                ConvertAs(kTrackLogToKml, (dir / "walk.log").string(), {false, TDisplayForm::Line, false}, host,
                          test::TestEnvironment());
            },
            row.message);
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"walk.log"}));
    }
}

// A Shift-JIS first line that is no sentence, then an altitude whose bytes
// read as "é" in UTF-8: the file is not UTF-8, and the error quotes the
// altitude as CP932 reads it, with altitudes kept (the pre-scan passes over
// the first line) as with altitudes flattened.
TEST(ConversionRun, ALineTheScanPassesOverStillDecidesTheCodePage)
{
    TEnvironment environment = test::TestEnvironment();
    ChooseFileCodePages(environment, TCodePage::Named("CP932"));
    const std::string log =
        "\x93\x8C\x8B\x9E\r\n" // 東京
        "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,\xC3\xA9,M,46.9,M,,*47\r\n";
    for (const bool flatten : {false, true}) {
        TTempDir dir;
        WriteFile(dir / "walk.nmea", log);
        TScriptedHost host;
        test::ExpectErrorMessage<ConversionError>(
            [&] {
                ConvertAs(kTrackLogToKml, (dir / "walk.nmea").string(), OptionsOf(TDisplayForm::Line, flatten), host,
                          environment);
            },
            "'\uFF83\uFF69' は浮動小数点数ではありません");
    }
}

TEST(ConversionRun, GgaWithFewCommasStillSilencesRmc)
{
    const std::string document = Convert("log.nmea",
                                         "$GPGGA,1,4807.038\r\n"
                                         "$GPRMC,1,A,3540.000,N,13940.000,E,,,,,,A\r\n"
                                         "ORD=POI/ido=35'0'0'0'/kei=139'0'0'0'\r\n",
                                         OptionsOf(TDisplayForm::Line, true));
    EXPECT_EQ(document.find("139.66666667"), std::string::npos);
    EXPECT_NE(document.find("        139.00000000,35.00000000,0.0\r\n"), std::string::npos);
}

} // namespace
} // namespace wayfold
