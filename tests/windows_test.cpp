// What only Windows does: the ANSI code page (932 under the tests' Wine, as
// on a Japanese Windows), wide command lines, paths with backslashes and
// drive colons, lower-cased command-line paths, and output files that Windows
// keeps from being replaced.
#include "app/command_line.h"
#include "app/intake.h"
#include "kml2pot/conversion_run.h"
#include "runtime/code_page.h"
#include "runtime/environment.h"
#include "runtime/errors.h"
#include "runtime/paths.h"
#include "runtime/windows_text.h"
#include "scripted_app_host.h"
#include "test_support.h"
#include "track2kml/conversion_run.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>

namespace wayfold {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TScriptedAppHost;
using test::TTempDir;
using test::Utf8;
using test::WriteFile;

// The system's own environment, the clock fixed as in the other tests.
TEnvironment SystemEnvironment()
{
    TEnvironment environment = ReadSystemEnvironment();
    const TEnvironment fixed = test::TestEnvironment();
    environment.Now = fixed.Now;
    environment.LocalTime = fixed.LocalTime;
    return environment;
}

TEST(Windows, TheSystemsCodePageAndLocale)
{
    ASSERT_EQ(GetACP(), 932u) << "run the tests with LANG=ja_JP.UTF-8 under Wine";
    const TEnvironment environment = ReadSystemEnvironment();
    EXPECT_FALSE(environment.CodePage.IsUtf8());
    EXPECT_FALSE(environment.ChoosesCodePagePerFile()) << "an ANSI code page other than UTF-8 holds for every file";
    EXPECT_EQ(environment.Locale.DecimalSeparator, '.');
    EXPECT_EQ(environment.Locale.TimeSeparator, ':');
}

TEST(Windows, AnsiCodePageDecoding)
{
    const struct {
        const char* name;
        std::string bytes;
        const char* text;
    } cases[] = {
        {"csv header", "\x8C\x6F\x93\x78[ms]", "経度[ms]"},
        {"names", "\x93\x8C\x8B\x9E\x89\x77", "東京駅"},
        {"lead byte cut off by the end", "a\x81", "a\uFFFD"},
        {"lead byte before an ascii byte", "\x81\x0A", "\uFFFD\n"},
        {"half-width katakana", "\xB1\xB2", "ｱｲ"},
    };
    const TCodePage system = TCodePage::System();
    for (const auto& row : cases) {
        std::string scratch;
        EXPECT_EQ(system.Decode(row.bytes, scratch), row.text) << row.name;
    }
    EXPECT_EQ(system.Encode("経度"), "\x8C\x6F\x93\x78");
    EXPECT_EQ(system.Encode("café ①"), "caf? \x87\x40") << "no best-fit look-alike for a missing character";
}

TEST(Windows, ShiftJisFilesThroughTheAnsiCodePage)
{
    const std::string pot = TCodePage::System().Encode(
        "ORD=POI/tex=東京駅/ido=35'40'52'0'/kei=139'46'00'0'/alt=3.00\r\n");
    TTempDir dir;
    fs::copy_file(test::FixturePath("table.csv"), dir / "table.csv");
    WriteFile(dir / "names.pot", pot);
    TScriptedAppHost host;
    host.CurrentOptions = {false, 1, true};
    EXPECT_EQ(ConvertFile(Utf8(dir / "table.csv"), host, SystemEnvironment()), TFileOutcome::Converted);
    test::ExpectMatchesGolden(ReadFile(dir / "table.kml"), "table-point.kml");
    EXPECT_EQ(ConvertFile(Utf8(dir / "names.pot"), host, SystemEnvironment()), TFileOutcome::Converted);
    EXPECT_NE(ReadFile(dir / "names.kml").find("<name> 東京駅 </name>"), std::string::npos);
    EXPECT_TRUE(host.Shown.empty());
}

// Windows 10 and 11 can make UTF-8 the ANSI code page (a beta setting Wine
// does not have): GetACP() then answers 65001, which the runtime names
// "CP65001". Shift-JIS logs must still read as Shift-JIS there, and UTF-8
// files as UTF-8, each file decided on its own.
TEST(Windows, AUtf8AnsiCodePageDecidesEachFile)
{
    TEnvironment environment = SystemEnvironment();
    ChooseFileCodePages(environment, TCodePage::Named("CP" + std::to_string(CP_UTF8)));
    ASSERT_TRUE(environment.CodePage.IsUtf8());
    EXPECT_TRUE(environment.ChoosesCodePagePerFile());

    TTempDir dir;
    fs::copy_file(test::FixturePath("table.csv"), dir / "table.csv"); // Shift-JIS header
    WriteFile(dir / "names.pot", "ORD=POI/tex=東京駅/ido=35'40'52'0'/kei=139'46'00'0'/alt=3.00\r\n");
    TScriptedAppHost host;
    host.CurrentOptions = {false, 1, true};
    EXPECT_EQ(ConvertFile(Utf8(dir / "table.csv"), host, environment), TFileOutcome::Converted);
    test::ExpectMatchesGolden(ReadFile(dir / "table.kml"), "table-point.kml");
    EXPECT_EQ(ConvertFile(Utf8(dir / "names.pot"), host, environment), TFileOutcome::Converted);
    EXPECT_NE(ReadFile(dir / "names.kml").find("<name> 東京駅 </name>"), std::string::npos);
    EXPECT_TRUE(host.Shown.empty());
}

TEST(Windows, PathsEndFoldersAtBackslashSlashAndColon)
{
    const struct {
        const char* path;
        const char* fileName;
        const char* withKml;
    } cases[] = {
        {"C:\\logs\\walk.nmea", "walk.nmea", "C:\\logs\\walk.kml"},
        {"C:/logs/a.b.log", "a.b.log", "C:/logs/a.b.kml"},
        {"C:walk.log", "walk.log", "C:walk.kml"},
        {"\\\\server\\share\\x.y\\README", "README", "\\\\server\\share\\x.y\\README.kml"},
        {"C:\\logs.d\\trail", "trail", "C:\\logs.d\\trail.kml"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(FileName(row.path), row.fileName) << row.path;
        EXPECT_EQ(ChangeExtension(row.path, ".kml"), row.withKml) << row.path;
    }
    EXPECT_EQ(FolderOf("C:\\logs\\walk.nmea"), "C:\\logs");
}

TEST(Windows, CommandLinePathsAreLowerCased)
{
    EXPECT_EQ(CommandLinePaths({"C:\\Logs\\WALK Tokyo.NMEA", "D:\\歩いた道\\Ａ.LOG"}),
              (std::vector<std::string>{"c:\\logs\\walk tokyo.nmea", "d:\\歩いた道\\Ａ.log"})); // ASCII letters only
}

// A read-only output, and one another program holds open without sharing:
// the input/output error naming the file, with the system's reason, and the
// earlier file byte for byte, no temporary file left.
TEST(Windows, OutputsThatCannotBeReplaced)
{
    const std::string fix = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    for (const bool readOnly : {true, false}) {
        TTempDir dir;
        WriteFile(dir / "walk.nmea", fix);
        WriteFile(dir / "walk.kml", "earlier");
        const std::wstring output = (dir / "walk.kml").wstring();
        HANDLE holder = INVALID_HANDLE_VALUE;
        if (readOnly)
            ASSERT_TRUE(SetFileAttributesW(output.c_str(), FILE_ATTRIBUTE_READONLY));
        else
            holder = CreateFileW(output.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_TRUE(readOnly || holder != INVALID_HANDLE_VALUE);
        TScriptedAppHost host;
        test::ExpectError<InOutError>(
            [&] { ConvertTrackToKml(Utf8(dir / "walk.nmea"), host, SystemEnvironment()); }, "walk.kml\" を作成できません。(");
        if (holder != INVALID_HANDLE_VALUE)
            CloseHandle(holder);
        SetFileAttributesW(output.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(ReadFile(dir / "walk.kml"), "earlier") << (readOnly ? "read-only" : "held open");
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"walk.kml", "walk.nmea"}));
    }
}

// The console program as a user's script runs it: a Japanese path arrives
// whole through the wide command line (and names the KML's folder), capital
// letters are lower-cased, the settings file is the window's wayfold.ini.
TEST(Windows, ConsoleProgramWithJapaneseAndCapitalisedPaths)
{
    TTempDir dir;
    fs::copy_file(WAYFOLD_PROGRAM, dir / "wayfold-cli.exe");
    WriteFile(dir / "wayfold.ini", "0\r\n0\r\n0\r\n");
    const std::string fix = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    WriteFile(dir / "歩いた道.log", fix);
    WriteFile(dir / "WALK.NMEA", fix);

    const auto run = test::RunProgramHeadless(dir.Path(), "歩いた道.log WALK.NMEA missing.log");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "Wayfold: ファイルが開けません。 missing.log\r\n"); // UTF-8, lines as Windows ends them
    EXPECT_NE(ReadFile(dir / "歩いた道.kml").find("             歩いた道\r\n"), std::string::npos);
    const auto names = dir.Names();
    EXPECT_NE(std::find(names.begin(), names.end(), "walk.kml"), names.end()) << "not written lower-cased";
    EXPECT_EQ(ReadFile(dir / "wayfold.ini"), "0\r\n0\r\n0\r\n");
    EXPECT_FALSE(fs::exists(dir / "wayfold-cli.ini"));

    // Standard input from NUL is no console: the overwrite question is
    // answered Cancel, and said so (NUL used to count as a terminal).
    const auto again = test::RunProgramHeadless(dir.Path(), "walk.nmea");
    EXPECT_EQ(again.Status, 1);
    EXPECT_NE(again.Err.find("標準入力が端末ではないため、キャンセルしました。"), std::string::npos) << again.Err;
}

// The installed programs keep their settings in the roaming application data
// folder; making its wayfold folder used to create a folder "C" (the drive's
// colon taken for a separator) in the current folder, on every save.
TEST(Windows, InstalledProgramLeavesTheCurrentFolderAlone)
{
    wchar_t* roaming = nullptr;
    ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &roaming)));
    const fs::path settings = fs::path(roaming) / "wayfold";
    CoTaskMemFree(roaming);
    std::error_code ignored;
    fs::remove_all(settings, ignored); // so that the program makes it
    TTempDir dir;
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "work");
    fs::copy_file(WAYFOLD_INSTALLED_PROGRAM, dir / "bin" / "wayfold-cli.exe");
    WriteFile(dir / "walk.nmea", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");
    const std::wstring command = L"cd /d \"" + (dir / "work").wstring() + L"\" && ..\\bin\\wayfold-cli.exe ..\\walk.nmea"
        + L" 2> NUL < NUL";
    EXPECT_EQ(_wsystem(command.c_str()), 0);
    EXPECT_TRUE(fs::exists(dir / "walk.kml"));
    EXPECT_TRUE(fs::exists(settings / "wayfold.ini"));
    EXPECT_TRUE(fs::is_empty(dir / "work")) << "the current folder got " << fs::directory_iterator(dir / "work")->path();
}

// What Explorer shows as the program's version is what --version prints.
TEST(Windows, VersionResourceMatchesTheVersionOption)
{
    const std::wstring program = Widen(WAYFOLD_PROGRAM);
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, block.data()));
    wchar_t* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\041104B0\\ProductVersion",
                               reinterpret_cast<void**>(&value), &length));
    const std::string resource = Narrow(std::wstring(value, length > 0 ? length - 1 : 0));

    TTempDir dir;
    fs::copy_file(WAYFOLD_PROGRAM, dir / "wayfold-cli.exe");
    const auto run = test::RunProgramHeadless(dir.Path(), "--version");
    EXPECT_EQ(run.Out, "Wayfold " + resource + "\r\n");
}

// The same command lines as on Linux, and Windows' own "/?".
TEST(Windows, ConsoleProgramOptions)
{
    TTempDir dir;
    fs::copy_file(WAYFOLD_PROGRAM, dir / "wayfold-cli.exe");
    const std::string settings = "0\r\n0\r\n1\r\n";
    WriteFile(dir / "wayfold.ini", settings);
    WriteFile(dir / "walk.nmea", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");
    WriteFile(dir / "-x.nmea", ReadFile(dir / "walk.nmea"));

    for (const char* help : {"--help", "/?", "-h"}) {
        const auto run = test::RunProgramHeadless(dir.Path(), help);
        EXPECT_EQ(run.Status, 0) << help;
        EXPECT_NE(run.Out.find("Usage: wayfold-cli [OPTION...] FILE..."), std::string::npos) << help << run.Out;
    }
    auto run = test::RunProgramHeadless(dir.Path(), "--version");
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, std::string("Wayfold ") + WAYFOLD_VERSION + "\r\n");

    run = test::RunProgramHeadless(dir.Path(), "--points --datum walk.nmea");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(ReadFile(dir / "walk.kml").find("<Placemark> <name>"), std::string::npos);
    EXPECT_EQ(ReadFile(dir / "wayfold.ini"), settings);
    WriteFile(dir / "walk.kml", "earlier");
    run = test::RunProgramHeadless(dir.Path(), "--no walk.nmea");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(ReadFile(dir / "walk.kml"), "earlier");
    run = test::RunProgramHeadless(dir.Path(), "--yes walk.nmea");
    EXPECT_EQ(run.Status, 0);
    EXPECT_NE(ReadFile(dir / "walk.kml").find("<LineString>"), std::string::npos);

    run = test::RunProgramHeadless(dir.Path(), "-x.nmea");
    EXPECT_EQ(run.Status, 2);
    EXPECT_FALSE(fs::exists(dir / "-x.kml"));
    run = test::RunProgramHeadless(dir.Path(), "-- -x.nmea");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(fs::exists(dir / "-x.kml"));
}

} // namespace
} // namespace wayfold
