// What only Windows does: the ANSI code page (932 under the tests' Wine, as
// on a Japanese Windows), wide command lines, paths with backslashes and
// drive colons, lower-cased command-line paths, and output files that Windows
// keeps from being replaced.
#include "app/command_line.h"
#include "app/intake.h"
#include "app/settings.h"
#include "app/startup.h"
#include "kml2pot/conversion_run.h"
#include "runtime/code_page.h"
#include "runtime/environment.h"
#include "runtime/errors.h"
#include "runtime/output_file.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "runtime/text_reader.h"
#include "runtime/windows_text.h"
#include "runtime/worker_thread.h"
#include "scripted_app_host.h"
#include "test_support.h"
#include "track2kml/conversion_run.h"
#include "zip_builder.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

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
    // A file that is valid UTF-8 is read as UTF-8; any other in code page 932.
    EXPECT_TRUE(environment.ChoosesCodePagePerFile());
    EXPECT_EQ(environment.FallbackCodePage.Encode("東京"), TCodePage::Named("CP932").Encode("東京"));
    EXPECT_EQ(environment.Locale.DecimalSeparator, '.');
    EXPECT_EQ(environment.Locale.TimeSeparator, ':');
}

// The system's reason goes inside parentheses after a sentence of its own:
// FormatMessage's line end and full stop are left out.
TEST(Windows, TheSystemsReasonEndsWithoutAFullStop)
{
    const struct {
        const char* name;
        unsigned long code;
    } cases[] = {
        {"access denied (a read-only earlier output)", ERROR_ACCESS_DENIED},
        {"file not found (Controlled Folder Access)", ERROR_FILE_NOT_FOUND},
        {"sharing violation", ERROR_SHARING_VIOLATION},
    };
    for (const auto& c : cases) {
        const std::string reason = SystemErrorText(c.code);
        ASSERT_FALSE(reason.empty()) << c.name;
        EXPECT_FALSE(reason.ends_with("。") || reason.ends_with('.') || reason.ends_with('\n') || reason.ends_with('\r')
                     || reason.ends_with(' '))
            << c.name << ": " << reason;
    }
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
    const std::string pot =
        TCodePage::System().Encode("ORD=POI/tex=東京駅/ido=35'40'52'0'/kei=139'46'00'0'/alt=3.00\r\n");
    TTempDir dir;
    fs::copy_file(test::FixturePath("table.csv"), dir / "table.csv");
    WriteFile(dir / "names.pot", pot);
    TScriptedAppHost host;
    const TConversionOptions points{false, TDisplayForm::Point, true};
    EXPECT_EQ(ConvertFile(Utf8(dir / "table.csv"), points, host, SystemEnvironment()), TConversionOutcome::Converted);
    test::ExpectMatchesGolden(ReadFile(dir / "table.kml"), "table-point.kml");
    EXPECT_EQ(ConvertFile(Utf8(dir / "names.pot"), points, host, SystemEnvironment()), TConversionOutcome::Converted);
    EXPECT_NE(ReadFile(dir / "names.kml").find("<name> 東京駅 </name>"), std::string::npos);
    EXPECT_TRUE(host.Shown.empty());
}

// Windows 10 and 11 can make UTF-8 the ANSI code page (a beta setting Wine
// does not have): GetACP() then answers 65001, which the runtime names
// "CP65001". Shift-JIS logs must still read as Shift-JIS there, and UTF-8
// files as UTF-8, each file decided on its own. A POT file made there is
// ASCII throughout (its names are numbers), so the Shift-JIS tools that
// read POT files read it whatever the code page.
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
    const TConversionOptions points{false, TDisplayForm::Point, true};
    EXPECT_EQ(ConvertFile(Utf8(dir / "table.csv"), points, host, environment), TConversionOutcome::Converted);
    test::ExpectMatchesGolden(ReadFile(dir / "table.kml"), "table-point.kml");
    EXPECT_EQ(ConvertFile(Utf8(dir / "names.pot"), points, host, environment), TConversionOutcome::Converted);
    EXPECT_NE(ReadFile(dir / "names.kml").find("<name> 東京駅 </name>"), std::string::npos);
    fs::rename(dir / "names.kml", dir.Path() / L"東京.kml");
    EXPECT_EQ(ConvertFile(Utf8(dir.Path() / L"東京.kml"), points, host, environment), TConversionOutcome::Converted);
    EXPECT_TRUE(IsAscii(ReadFile(dir.Path() / L"東京.pot"))) << ReadFile(dir.Path() / L"東京.pot");
    EXPECT_TRUE(host.Shown.empty()) << host.Shown[0].Text;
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

// A file at a drive's root used to get "E:" as its folder, which is the
// drive's current folder, not its root: the temporary output went there.
TEST(Windows, FoldersAtADrivesRoot)
{
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"E:\\walk.kml", "E:\\"},
        {"E:walk.kml", "E:"}, // drive-relative, as it stands
        {"E:/walk.kml", "E:/"},
        {"\\\\server\\share\\walk.kml", "\\\\server\\share"},
        {"\\\\?\\E:\\walk.kml", "\\\\?\\E:\\"},
        {"E:\\logs\\walk.kml", "E:\\logs"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(FolderOf(row.path), row.folder) << row.path;
}

// A log at the root of a drive (W:, a folder that cmake/run-under-wine maps
// in Wine's dosdevices, as subst does on Windows) converted while another
// folder of that drive is current: the temporary output is made at the root,
// beside the log.
TEST(Windows, TheTemporaryOutputOfAFileAtADrivesRoot)
{
    const fs::path root = L"W:\\";
    if (GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR)
        GTEST_SKIP() << "no drive W: to use";
    const fs::path folder = root / ("wayfold-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(folder);
    const fs::path log = root / "walk.nmea";
    WriteFile(log, "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str())) << GetLastError();

    TEnvironment environment = SystemEnvironment();
    std::vector<std::string> atRoot, inCurrent;
    environment.Output.Sync = [&](TOutputFile::TSyncTarget target, const TOutputFile::TStep& system) {
        if (target == TOutputFile::TSyncTarget::FileData) {
            for (const auto& entry : fs::directory_iterator(root))
                atRoot.push_back(Utf8(entry.path().filename()));
            for (const auto& entry : fs::directory_iterator(folder))
                inCurrent.push_back(Utf8(entry.path().filename()));
        }
        return system();
    };
    TScriptedAppHost host;
    const TConversionOutcome outcome = ConvertAs(kTrackLogToKml, Utf8(log), TConversionOptions{}, host, environment);
    SetCurrentDirectoryW(current);
    const bool kml = fs::exists(root / "walk.kml");
    fs::remove(log);
    fs::remove(root / "walk.kml");
    fs::remove_all(folder);

    EXPECT_EQ(outcome, TConversionOutcome::Converted);
    EXPECT_TRUE(kml);
    EXPECT_TRUE(std::any_of(atRoot.begin(), atRoot.end(), [](const std::string& name) {
        return name.starts_with(".wayfold-") && name.ends_with("-walk.kml.tmp");
    })) << "no temporary file at the root";
    EXPECT_TRUE(inCurrent.empty()) << "the temporary file went into the current folder";
}

// A command-line file is read where it is, as typed; only the output's name
// and the document's name are lower-cased (so that a case-sensitive folder,
// as WSL makes them, still works; Wine's folders ignore case and cannot show it).
TEST(Windows, CommandLineFilesLowerCaseOnlyTheOutputsName)
{
    const std::vector<TInputFile> files = CommandLineFiles({"C:\\Logs\\WALK Tokyo.NMEA", "D:\\歩いた道\\Ａ.LOG"});
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].Path, "C:\\Logs\\WALK Tokyo.NMEA");
    EXPECT_EQ(files[0].OutputPath(".kml"), "C:\\Logs\\walk tokyo.kml");
    EXPECT_EQ(files[0].DocumentName(), "walk tokyo");
    EXPECT_EQ(files[1].OutputPath(".kml"), "D:\\歩いた道\\Ａ.kml"); // ASCII letters only
    EXPECT_EQ(TInputFile("C:\\Logs\\WALK.NMEA").OutputPath(".kml"), "C:\\Logs\\WALK.kml")
        << "a dropped file keeps its letters";
}

// cmd.exe hands wildcards over as typed: the console program expands them,
// in name order whatever order the folder lists them in; a pattern that
// matches nothing is a file that cannot be opened.
TEST(Windows, ConsoleProgramExpandsWildcards)
{
    TTempDir dir;
    fs::copy_file(WAYFOLD_PROGRAM, dir / "wayfold-cli.exe");
    WriteFile(dir / "wayfold.ini", "0\r\n0\r\n0\r\n");
    const std::string fix = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    fs::create_directories(dir / "logs" / "2024-old.d");
    for (const char* name : {"b.nmea", "A.nmea", "c.log", "logs/2024-02.log", "logs/2024-01.log", "logs/2023-12.log"})
        WriteFile(dir.Path() / name, fix);
    for (const char* name : {"a.kml", "b.kml"})
        WriteFile(dir / name, "earlier");

    // --no declines the two earlier outputs, and says so in the order of the files.
    const auto run = test::RunProgramHeadless(dir.Path(), "--no *.nmea logs\\2024-*.log none*.log");
    EXPECT_EQ(run.Status, 1);
    const std::size_t a = run.Err.find("A.nmea: 上書きしませんでした"),
                      b = run.Err.find("b.nmea: 上書きしませんでした");
    EXPECT_TRUE(a != std::string::npos && b != std::string::npos && a < b) << run.Err;
    EXPECT_NE(run.Err.find("Wayfold: none*.log: ファイルが開けません。"), std::string::npos) << run.Err;
    EXPECT_EQ(ReadFile(dir / "a.kml"), "earlier");
    EXPECT_TRUE(fs::exists(dir / "logs" / "2024-01.kml"));
    EXPECT_TRUE(fs::exists(dir / "logs" / "2024-02.kml"));
    EXPECT_FALSE(fs::exists(dir / "logs" / "2023-12.kml"));
    EXPECT_FALSE(fs::exists(dir / "c.kml"));
}

// cmd's "*.*" is every name and "*." every name without an extension; a
// wildcard leaves hidden and system files out (desktop.ini, Thumbs.db), as
// dir does, while one named on its own is taken.
TEST(Windows, WildcardsAsCmdHasThem)
{
    TTempDir dir;
    fs::copy_file(WAYFOLD_PROGRAM, dir / "wayfold-cli.exe");
    WriteFile(dir / "wayfold.ini", "0\r\n0\r\n0\r\n");
    const std::string fix = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    fs::create_directories(dir / "logs");
    for (const char* name : {"logs/track", "logs/walk.nmea", "logs/desktop.ini"})
        WriteFile(dir.Path() / name, fix);
    ASSERT_TRUE(SetFileAttributesW((dir / "logs" / "desktop.ini").wstring().c_str(),
                                   FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));

    auto run = test::RunProgramHeadless(dir.Path(), "--yes logs\\*.");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(fs::exists(dir / "logs" / "track.kml"));
    EXPECT_FALSE(fs::exists(dir / "logs" / "walk.kml"));

    run = test::RunProgramHeadless(dir.Path(), "--yes logs\\*.*");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(fs::exists(dir / "logs" / "walk.kml"));
    EXPECT_EQ(run.Err.find("desktop"), std::string::npos) << run.Err;
    EXPECT_FALSE(fs::exists(dir / "logs" / "desktop.kml"));

    run = test::RunProgramHeadless(dir.Path(), "--yes logs\\desktop.ini");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(fs::exists(dir / "logs" / "desktop.kml")) << "named on its own, it is taken";
}

// "*.kml" used to find "walk.kml_old" by its short name WALK~1.KML (Wine
// makes short names too) and convert it as a track log onto walk.kml.
TEST(Windows, AWildcardMatchesLongNamesOnly)
{
    TTempDir dir;
    fs::copy_file(WAYFOLD_PROGRAM, dir / "wayfold-cli.exe");
    WriteFile(dir / "wayfold.ini", "0\r\n0\r\n0\r\n");
    WriteFile(dir / "a.kml",
              "<kml><Placemark><Point><coordinates>139.1,35.2,0</coordinates></Point></Placemark></kml>\r\n");
    WriteFile(dir / "walk.kml_old", "not a track log\r\n");
    const auto run = test::RunProgramHeadless(dir.Path(), "--yes *.kml");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(fs::exists(dir / "a.pot"));
    EXPECT_FALSE(fs::exists(dir / "walk.kml")) << run.Err;
    EXPECT_EQ(run.Err.find("緯度・経度"), std::string::npos) << run.Err;
}

// A read-only earlier output is refused before the conversion, with the
// system's reason. One that another program holds without sharing deletion
// (an editor's exclusive lock, Excel) is found before the input is read: the
// window asks whether to try again, and Cancel leaves that file unconverted.
// Either way the earlier file stays byte for byte, and no temporary file is
// left. Windows' sharing rules hold between handles, so a second handle here
// stands for the other program.
TEST(Windows, OutputsThatCannotBeReplaced)
{
    const std::string fix = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    const struct {
        const char* name;
        bool readOnly;
        DWORD sharing; // of the other program's handle
    } cases[] = {
        {"read-only", true, 0},
        {"held without sharing", false, 0},
        {"held sharing reading and writing", false, FILE_SHARE_READ | FILE_SHARE_WRITE},
    };
    for (const auto& row : cases) {
        TTempDir dir;
        WriteFile(dir / "walk.nmea", fix);
        WriteFile(dir / "walk.kml", "earlier");
        const std::wstring output = (dir / "walk.kml").wstring();
        HANDLE holder = INVALID_HANDLE_VALUE;
        if (row.readOnly)
            ASSERT_TRUE(SetFileAttributesW(output.c_str(), FILE_ATTRIBUTE_READONLY));
        else
            holder = CreateFileW(output.c_str(), GENERIC_READ, row.sharing, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_TRUE(row.readOnly || holder != INVALID_HANDLE_VALUE) << row.name;
        TScriptedAppHost host;
        host.Answers = {true, true, false}; // replace it; try again; then leave it
        if (row.readOnly) {
            test::ExpectError<InOutError>(
                [&] {
                    ConvertAs(kTrackLogToKml, Utf8(dir / "walk.nmea"), TConversionOptions{}, host, SystemEnvironment());
                },
                "walk.kml\" を作成できません。(");
        } else {
            EXPECT_EQ(
                ConvertAs(kTrackLogToKml, Utf8(dir / "walk.nmea"), TConversionOptions{}, host, SystemEnvironment()),
                TConversionOutcome::OutputInUse)
                << row.name;
            ASSERT_EQ(host.Shown.size(), 3u) << row.name;
            EXPECT_EQ(host.Shown[1].Text,
                      "出力ファイル: walk.kml はほかのプログラムが使用中のため、置き換えられません。"
                      "そのプログラムでファイルを閉じてから OK "
                      "を押してください。キャンセルを押すと、このファイルは変換しません。");
        }
        if (holder != INVALID_HANDLE_VALUE)
            CloseHandle(holder);
        SetFileAttributesW(output.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(ReadFile(dir / "walk.kml"), "earlier") << row.name;
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"walk.kml", "walk.nmea"})) << row.name;
    }
}

// Holders of the earlier output, each as another program opens it. Only one
// that denies delete sharing keeps every rename from replacing the file, and
// is asked about before the input is read. Windows 10 1607 and later replace
// the others on NTFS; a look that shared nothing used to refuse them before
// the conversion there, again at every OK. Where the rename is the classic
// one (Windows 7 and 8.1, FAT, exFAT, SMB, and Wine), it refuses them after
// the conversion, and the user is asked then: an attribute-only holder, which
// no look can see, used to end the batch with 「置き換えられません」.
TEST(Windows, AHolderIsAskedAboutBeforeTheReadingOnlyWhereNoRenameCouldReplaceIt)
{
    const std::string fix = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    constexpr DWORD kAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const struct {
        const char* name;
        DWORD access;
        DWORD sharing;
        bool askedBeforeTheReading;
    } cases[] = {
        {"an editor that denies delete sharing", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {"a viewer that shares all (tail -f, Java)", GENERIC_READ, kAll, false},
        {"a writer that shares all", GENERIC_READ | GENERIC_WRITE, kAll, false},
        {"a deleter that shares all", DELETE, kAll, false},
        {"attributes only (Explorer's details pane)", FILE_READ_ATTRIBUTES, kAll, false},
    };
    struct THost : TScriptedAppHost {
        bool reading = false;
        std::vector<bool> heldAskedWhileReading;
        bool ConfirmOkCancel(std::string_view caption, std::string_view text) override
        {
            if (text.find("使用中") != std::string_view::npos)
                heldAskedWhileReading.push_back(reading);
            return TScriptedAppHost::ConfirmOkCancel(caption, text);
        }
    };
    for (const auto& row : cases) {
        TTempDir dir;
        WriteFile(dir / "walk.nmea", fix);
        WriteFile(dir / "walk.kml", "earlier");
        const HANDLE holder = CreateFileW((dir / "walk.kml").wstring().c_str(), row.access, row.sharing, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE) << row.name;
        THost host;
        host.Answers = {true, true, false}; // replace it; try again; then leave it
        TEnvironment environment = SystemEnvironment();
        environment.Reading.AfterBlock = [&host] { host.reading = true; };
        const TConversionOutcome outcome =
            ConvertAs(kTrackLogToKml, Utf8(dir / "walk.nmea"), TConversionOptions{}, host, environment);
        CloseHandle(holder);
        if (outcome == TConversionOutcome::Converted) {
            // Windows 10 and 11's rename on NTFS replaced it.
            EXPECT_FALSE(row.askedBeforeTheReading) << row.name;
            EXPECT_TRUE(host.heldAskedWhileReading.empty()) << row.name;
            EXPECT_NE(ReadFile(dir / "walk.kml").find("<kml"), std::string::npos) << row.name;
        } else {
            EXPECT_EQ(outcome, TConversionOutcome::OutputInUse) << row.name;
            EXPECT_EQ(host.heldAskedWhileReading, std::vector<bool>(2, !row.askedBeforeTheReading))
                << row.name << ": asked before the reading (false) or after it (true), and again at OK";
            EXPECT_EQ(ReadFile(dir / "walk.kml"), "earlier") << row.name;
        }
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"walk.kml", "walk.nmea"})) << row.name;
    }
}

// An earlier output locked for good in an editor costs that file alone: the
// console program says so and converts the rest, within a few seconds, and
// ends with status 1.
TEST(Windows, AHeldOutputCostsOneFile)
{
    const struct {
        const char* name;
        DWORD access;
        DWORD sharing;
    } cases[] = {
        {"an editor's exclusive lock", GENERIC_READ, FILE_SHARE_READ},
        // No look sees it; the classic rename (Wine's too) refuses it after
        // the conversion, which used to end the batch.
        {"attributes only", FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
    };
    for (const auto& row : cases) {
        TTempDir dir;
        fs::copy_file(WAYFOLD_PROGRAM, dir / "wayfold-cli.exe");
        WriteFile(dir / "wayfold.ini", "0\r\n0\r\n1\r\n");
        const std::string fix = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
        WriteFile(dir / "a.log", fix);
        WriteFile(dir / "b.log", fix);
        WriteFile(dir / "a.kml", "earlier");
        const HANDLE holder = CreateFileW((dir / "a.kml").wstring().c_str(), row.access, row.sharing, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE) << row.name;
        const auto started = std::chrono::steady_clock::now();
        const auto run = test::RunProgramHeadless(dir.Path(), "--yes a.log b.log");
        const auto took = std::chrono::steady_clock::now() - started;
        CloseHandle(holder);
        EXPECT_NE(ReadFile(dir / "b.kml").find("<coordinates>"), std::string::npos) << row.name << run.Err;
        EXPECT_LT(took, std::chrono::seconds(10)) << row.name;
        if (row.access == FILE_READ_ATTRIBUTES && run.Status == 0)
            continue; // Windows 10 and 11's rename on NTFS replaced it
        EXPECT_EQ(run.Status, 1) << row.name << run.Err;
        EXPECT_NE(run.Err.find(
                      "a.kml はほかのプログラムが使用中のため、置き換えられません。このファイルは変換しませんでした。"),
                  std::string::npos)
            << row.name << run.Err;
        EXPECT_EQ(ReadFile(dir / "a.kml"), "earlier") << row.name;
    }
}

// Converted again a few seconds later in a OneDrive folder: the earlier
// output is held while the conversion starts, and let go 2 s later, while
// the rename waits (a second at most for a small file): it is replaced.
TEST(Windows, AHeldEarlierOutputIsReplacedOnceLetGo)
{
    TTempDir dir;
    WriteFile(dir / "walk.nmea", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");
    WriteFile(dir / "walk.kml", "earlier");
    const HANDLE holder = CreateFileW((dir / "walk.kml").wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    std::thread letGo([holder] {
        Sleep(2000);
        CloseHandle(holder);
    });
    TEnvironment environment = SystemEnvironment();
    environment.Reading.AfterBlock = [] { Sleep(1400); }; // one block: a conversion of about 1.4 s
    TScriptedAppHost host;
    host.Answers = {true};
    EXPECT_EQ(ConvertAs(kTrackLogToKml, Utf8(dir / "walk.nmea"), TConversionOptions{}, host, environment),
              TConversionOutcome::Converted);
    letGo.join();
    EXPECT_NE(ReadFile(dir / "walk.kml").find("<kml"), std::string::npos);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"walk.kml", "walk.nmea"}));
}

// Where the file system refuses the delete disposition (some network
// redirectors), the commit goes on as without it: nothing to lift.
TEST(Windows, AnOutputWithoutTheDeleteMarkIsCommitted)
{
    TTempDir dir;
    TOutputFile::TSeams seams;
    seams.MarkForDeletion = [](const TOutputFile::TStep&) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    };
    {
        TOutputFile output(Utf8(dir / "a.pot"), seams);
        output.WriteLine("new");
        EXPECT_EQ(output.Commit(), TOutputFile::TCommitted::Yes);
    }
    EXPECT_EQ(ReadFile(dir / "a.pot"), "new\r\n");
    {
        TOutputFile output(Utf8(dir / "b.pot"), seams);
        output.WriteLine("abandoned");
    }
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.pot"})) << "Remove() deletes what the mark would have";
}

// A virus scanner, the search indexer or OneDrive woken by the new file
// tries to open it without delete sharing between the end of the writing and
// the rename: the rename goes through the handle that wrote the file, which
// has DELETE access, so such an open is refused and the commit goes on.
TEST(Windows, NoOtherProgramCanTakeTheNewFileBeforeItsRename)
{
    TTempDir dir;
    WriteFile(dir / "walk.nmea", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");
    WriteFile(dir / "walk.kml", "earlier");
    TEnvironment environment = SystemEnvironment();
    int tried = 0;
    // Once the new file is flushed and its delete mark lifted: the first rename.
    environment.Output.Rename = [&](const TOutputFile::TStep& system) {
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            if (!entry.path().filename().wstring().ends_with(L"-walk.kml.tmp"))
                continue;
            ++tried;
            const HANDLE file =
                CreateFileW(entry.path().wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            EXPECT_EQ(file, INVALID_HANDLE_VALUE) << "another program took the finished file";
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
            if (file != INVALID_HANDLE_VALUE)
                CloseHandle(file);
        }
        return system();
    };
    TScriptedAppHost host;
    host.Answers = {true};
    EXPECT_EQ(ConvertAs(kTrackLogToKml, Utf8(dir / "walk.nmea"), TConversionOptions{}, host, environment),
              TConversionOutcome::Converted);
    EXPECT_EQ(tried, 1) << "the temporary file, found once";
    EXPECT_NE(ReadFile(dir / "walk.kml").find("<kml"), std::string::npos);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"walk.kml", "walk.nmea"}));
}

// A program that takes the earlier output only after the question (an
// editor opened meanwhile): the rename waits for it, then the window asks
// as it does before the reading; Cancel keeps the earlier file, and no
// temporary file is left.
TEST(Windows, AnOutputHeldOnlyAtTheRenameIsAskedAbout)
{
    TTempDir dir;
    WriteFile(dir / "walk.nmea", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");
    WriteFile(dir / "walk.kml", "earlier");
    HANDLE holder = INVALID_HANDLE_VALUE;
    TEnvironment environment = SystemEnvironment();
    environment.Output.Sync = [&](TOutputFile::TSyncTarget target, const TOutputFile::TStep& system) {
        if (target == TOutputFile::TSyncTarget::FileData && holder == INVALID_HANDLE_VALUE)
            holder = CreateFileW((dir / "walk.kml").wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return system();
    };
    TScriptedAppHost host;
    host.Answers = {true, false}; // replace it; then leave it
    EXPECT_EQ(ConvertAs(kTrackLogToKml, Utf8(dir / "walk.nmea"), TConversionOptions{}, host, environment),
              TConversionOutcome::OutputInUse);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    CloseHandle(holder);
    ASSERT_EQ(host.Shown.size(), 2u);
    EXPECT_NE(host.Shown[1].Text.find("ほかのプログラムが使用中"), std::string::npos) << host.Shown[1].Text;
    EXPECT_EQ(ReadFile(dir / "walk.kml"), "earlier");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"walk.kml", "walk.nmea"}));
}

// While the user is asked about an output held at the rename, the temporary
// file (the whole new document) carries its delete mark again, so that a
// kill, a crash or a logoff then leaves nothing: the mark used to be lifted
// before the rename's wait and stay lifted through the question. Wine neither
// reports a pending deletion nor refuses to open such a file, so the mark is
// followed through the output's seams.
TEST(Windows, TheTemporaryFileIsMarkedForDeletionWhileTheUserIsAsked)
{
    TTempDir dir;
    WriteFile(dir / "walk.nmea", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");
    WriteFile(dir / "walk.kml", "earlier");
    auto marked = std::make_shared<bool>(false);
    struct THost : TScriptedAppHost {
        std::shared_ptr<bool> Marked;
        int Asked = 0, AskedUnmarked = 0;
        bool RetryHeldOutput(std::string_view outputName) override
        {
            ++Asked;
            AskedUnmarked += *Marked ? 0 : 1;
            return Asked < 2 && TScriptedAppHost::RetryHeldOutput(outputName);
        }
    } host;
    host.Marked = marked;
    HANDLE holder = INVALID_HANDLE_VALUE;
    TEnvironment environment = SystemEnvironment();
    environment.Output.MarkForDeletion = [marked](const TOutputFile::TStep& system) { return *marked = system(); };
    environment.Output.Keep = [marked](const TOutputFile::TStep& system) {
        const bool lifted = system();
        *marked = *marked && !lifted;
        return lifted;
    };
    environment.Output.Sync = [&](TOutputFile::TSyncTarget target, const TOutputFile::TStep& system) {
        if (target == TOutputFile::TSyncTarget::FileData && holder == INVALID_HANDLE_VALUE)
            holder = CreateFileW((dir / "walk.kml").wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return system();
    };
    host.Answers = {true, true, false}; // replace it; try again; then leave it
    EXPECT_EQ(ConvertAs(kTrackLogToKml, Utf8(dir / "walk.nmea"), TConversionOptions{}, host, environment),
              TConversionOutcome::OutputInUse);
    CloseHandle(holder);
    EXPECT_EQ(host.Asked, 2);
    EXPECT_EQ(host.AskedUnmarked, 0) << "the temporary file was not marked for deletion while asking";
    EXPECT_EQ(ReadFile(dir / "walk.kml"), "earlier");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"walk.kml", "walk.nmea"}));
}

// A window's stop while the rename waits for a program that never lets go
// of the earlier output: the rename is tried once more, not waited for, and
// the run stops with the earlier output in place and no temporary file.
TEST(Windows, AStopEndsTheRenamesWait)
{
    TTempDir dir;
    WriteFile(dir / "walk.nmea", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");
    WriteFile(dir / "walk.kml", "earlier");
    struct THost : TScriptedAppHost {
        std::atomic<int> Renames{0};
        TStopLevel StopLevel() const override { return Renames > 0 ? TStopLevel::Now : TStopLevel::None; }
    } host;
    host.Answers = {true};
    // Held from the commit on (earlier, the replace would be refused at once).
    HANDLE holder = INVALID_HANDLE_VALUE;
    TEnvironment environment = SystemEnvironment();
    environment.Output.Sync = [&](TOutputFile::TSyncTarget target, const TOutputFile::TStep& system) {
        if (target == TOutputFile::TSyncTarget::FileData)
            holder = CreateFileW((dir / "walk.kml").wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return system();
    };
    environment.Output.Rename = [&](const TOutputFile::TStep& system) {
        ++host.Renames; // the user asks to stop as the rename first waits
        return system();
    };
    const auto started = std::chrono::steady_clock::now();
    const TIntakeResult result = ConvertFiles({Utf8(dir / "walk.nmea")}, TConversionOptions{}, host, environment);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    CloseHandle(holder);
    EXPECT_TRUE(result.Stopped);
    EXPECT_EQ(host.Renames, 1) << "the rename waited after the stop";
    EXPECT_LT(took, std::chrono::milliseconds(500));
    EXPECT_EQ(ReadFile(dir / "walk.kml"), "earlier");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"walk.kml", "walk.nmea"}));
    ASSERT_EQ(host.Shown.size(), 1u) << "only the overwrite question";
}

// A worker that waits in a read that nothing will answer (an online-only
// file, a share that went away; here a pipe nobody writes to) is let go at
// once by the window's stop: the read fails with ERROR_OPERATION_ABORTED.
TEST(Windows, AWorkersWaitingReadIsCancelled)
{
    HANDLE reading = nullptr, writing = nullptr;
    ASSERT_TRUE(CreatePipe(&reading, &writing, nullptr, 0));
    std::atomic<DWORD> error{0};
    std::atomic<bool> entered{false};
    {
        TWorkerThread worker([&] {
            char byte = 0;
            DWORD read = 0;
            entered = true;
            if (!::ReadFile(reading, &byte, 1, &read, nullptr))
                error = GetLastError();
        });
        while (!entered)
            Sleep(1);
        Sleep(200); // into the read
        EXPECT_FALSE(worker.WaitFor(std::chrono::milliseconds(0)));
        worker.CancelBlockingCall();
        EXPECT_TRUE(worker.WaitFor(std::chrono::milliseconds(2000))) << "the read still waits";
        if (!worker.WaitFor(std::chrono::milliseconds(0))) {
            CloseHandle(writing); // lets the worker go, so that the test ends
            writing = nullptr;
        }
    }
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    CloseHandle(reading);
    if (writing)
        CloseHandle(writing);
}

// The tests' build of wayfold-cli.exe converting a log of 1 MB slowly (16
// KiB blocks, 30 ms after each) over an earlier output, started in a process
// group of its own; `Running` is true once its temporary output exists.
class TSlowConversion {
public:
    explicit TSlowConversion(const TTempDir& dir) : dir_(dir)
    {
        fs::copy_file(WAYFOLD_SEAMS_PROGRAM, dir / "wayfold-cli.exe");
        std::string log;
        for (int k = 0; k < 15000; ++k)
            log += "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
        WriteFile(dir / "long.nmea", log);
        WriteFile(dir / "long.kml", "earlier");
        std::wstring command = L"\"" + (dir / "wayfold-cli.exe").wstring() + L"\" --yes long.nmea";
        SetEnvironmentVariableW(L"WAYFOLD_TEST_BLOCK_PAUSE_MS", L"30");
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        started_ = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP, nullptr,
                                  dir.Path().c_str(), &startup, &process_);
        SetEnvironmentVariableW(L"WAYFOLD_TEST_BLOCK_PAUSE_MS", nullptr);
    }
    ~TSlowConversion()
    {
        if (!started_)
            return;
        TerminateProcess(process_.hProcess, 1);
        WaitForSingleObject(process_.hProcess, 5000);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
    }

    // Waits until the output is being written (after the pre-scan).
    bool WaitUntilWriting()
    {
        for (int waited = 0; started_ && waited < 20000; waited += 20) {
            for (const auto& entry : fs::directory_iterator(dir_.Path()))
                if (entry.path().filename().wstring().ends_with(L"-long.kml.tmp"))
                    return true;
            Sleep(20);
        }
        return false;
    }
    const PROCESS_INFORMATION& Process() const { return process_; }
    // The exit status once ended within `milliseconds`, or none.
    std::optional<DWORD> Ended(DWORD milliseconds)
    {
        DWORD status = 0;
        if (WaitForSingleObject(process_.hProcess, milliseconds) != WAIT_OBJECT_0
            || !GetExitCodeProcess(process_.hProcess, &status))
            return std::nullopt;
        return status;
    }

private:
    const TTempDir& dir_;
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

// Task Manager, a logoff or a crash ends the process without a word: its
// named temporary output used to stay. The system now deletes it with the
// last handle.
TEST(Windows, AKilledConversionLeavesNoTemporaryFile)
{
    TTempDir dir;
    TSlowConversion run(dir);
    ASSERT_TRUE(run.WaitUntilWriting());
    ASSERT_TRUE(TerminateProcess(run.Process().hProcess, 1));
    ASSERT_TRUE(run.Ended(5000));
    EXPECT_EQ(ReadFile(dir / "long.kml"), "earlier");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"long.kml", "long.nmea", "wayfold-cli.exe"}));
}

// The process ended while the commit's flush waits (a USB stick; the tests'
// build stalls it): the temporary file still carries its delete mark, which
// is lifted only after the flush, and vanishes with the process.
TEST(Windows, AKillDuringTheCommitsFlushLeavesNoTemporaryFile)
{
    TTempDir dir;
    fs::copy_file(WAYFOLD_SEAMS_PROGRAM, dir / "wayfold-cli.exe");
    WriteFile(dir / "walk.nmea", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");
    WriteFile(dir / "walk.kml", "earlier");
    std::wstring command = L"\"" + (dir / "wayfold-cli.exe").wstring() + L"\" --yes walk.nmea";
    SetEnvironmentVariableW(L"WAYFOLD_TEST_STALL_FLUSH_MS", L"10000");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const bool started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP,
                                        nullptr, dir.Path().c_str(), &startup, &process);
    SetEnvironmentVariableW(L"WAYFOLD_TEST_STALL_FLUSH_MS", nullptr);
    ASSERT_TRUE(started);
    bool writing = false;
    for (int waited = 0; !writing && waited < 20000; waited += 20) {
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            writing = writing || entry.path().filename().wstring().ends_with(L"-walk.kml.tmp");
        Sleep(20);
    }
    Sleep(1000); // into the flush
    EXPECT_TRUE(writing) << "no temporary file appeared";
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "ended before the kill";
    TerminateProcess(process.hProcess, 1);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    EXPECT_EQ(ReadFile(dir / "walk.kml"), "earlier");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"walk.kml", "walk.nmea", "wayfold-cli.exe"}));
}

// Started with CREATE_NO_WINDOW (Python's subprocess with that flag, a front
// end, a service): its console has no window, so no one can answer. It used
// to wait for ever at the overwrite question and again for Enter; now the
// question is answered Cancel, and it ends at once.
TEST(Windows, AConsoleNobodySeesAsksNothing)
{
    TTempDir dir;
    fs::copy_file(WAYFOLD_PROGRAM, dir / "wayfold-cli.exe");
    WriteFile(dir / "walk.nmea", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");
    WriteFile(dir / "walk.kml", "earlier");
    std::wstring command = L"\"" + (dir / "wayfold-cli.exe").wstring() + L"\" walk.nmea";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                               dir.Path().c_str(), &startup, &process));
    const DWORD waited = WaitForSingleObject(process.hProcess, 20000);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    ASSERT_EQ(waited, static_cast<DWORD>(WAIT_OBJECT_0)) << "it waits for an answer no one can give";
    EXPECT_EQ(status, 1u);
    EXPECT_EQ(ReadFile(dir / "walk.kml"), "earlier");
}

// Windows 10 1809 (LTSC 2019, Server 2019) gives a program started with
// CREATE_NO_WINDOW a console window value that names no window, where later
// versions and Wine give none: the question and the Enter wait came back on a
// console no one sees. A value that no longer names a window (a destroyed
// one's) stands for it; the hidden window of a pseudo-console (Windows
// Terminal, VS Code, OpenSSH) is a real one and still counts.
TEST(Windows, AConsoleWindowMustBeAWindow)
{
    // Message-only windows: real ones that need no display.
    const HWND hidden = CreateWindowExW(0, L"STATIC", L"pseudo console", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    const HWND destroyed = CreateWindowExW(0, L"STATIC", L"gone", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                           GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(hidden && destroyed);
    ASSERT_TRUE(DestroyWindow(destroyed));
    const struct {
        const char* name;
        HWND window;
        bool counts;
    } cases[] = {
        {"no window (CREATE_NO_WINDOW on 1903 and later)", nullptr, false},
        {"a value that names no window (1809)", destroyed, false},
        {"a hidden real window (a pseudo-console's)", hidden, true},
    };
    for (const auto& row : cases)
        EXPECT_EQ(IsConsoleWindow(row.window), row.counts) << row.name;
    DestroyWindow(hidden);
}

// Ctrl+Break in the console (Ctrl+C's twin, which a process group of its own
// ignores): the run stops at once, the earlier output and the settings file
// stay as they were, and the status is that of a program Ctrl+C ended.
TEST(Windows, CtrlBreakStopsTheConsoleProgram)
{
    TTempDir dir;
    // The event goes to the processes of a console: the test's own, made
    // now where it was started without one.
    AllocConsole();
    TSlowConversion run(dir);
    WriteFile(dir / "wayfold.ini", "1\r\n1\r\n0\r\n");
    ASSERT_TRUE(run.WaitUntilWriting());
    if (!GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, run.Process().dwProcessId))
        GTEST_SKIP() << "no console to share with the program: " << GetLastError();
    const std::optional<DWORD> status = run.Ended(1000);
    ASSERT_TRUE(status) << "still running a second after Ctrl+Break";
    EXPECT_EQ(*status, static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
    EXPECT_EQ(ReadFile(dir / "long.kml"), "earlier");
    EXPECT_EQ(ReadFile(dir / "wayfold.ini"), "1\r\n1\r\n0\r\n");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"long.kml", "long.nmea", "wayfold-cli.exe", "wayfold.ini"}));
}

// A power cut, a bug check or a forced reset during a conversion leaves the
// temporary output and a KMZ's document: their deletion was the system's
// state in memory. A later conversion into that folder removes such files of
// the program's own (hidden, named so) once they are older than any run, and
// only where no program has them open; anything else of that name stays.
TEST(Windows, FilesLeftByACrashOfTheSystemGoWithTheNextRun)
{
    TTempDir dir;
    WriteFile(dir / "walk.nmea", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");
    const struct {
        const char* name;
        bool hidden;
        int hoursOld;
        bool heldOpen; // by another program, sharing all
        bool removed;
    } cases[] = {
        {".wayfold-ab12cd-walk.kml.tmp", true, 72, false, true},
        {".wayfold-1234-5678.tmp", true, 72, false, true}, // a KMZ's document
        {".wayfold-ef34gh-other.kml.tmp", true, 1, false, false},
        {".wayfold-ij56kl-open.kml.tmp", true, 72, true, false},
        {".wayfold-notes.tmp", false, 72, false, false}, // a user's, shown
        {".wayfold-settings.ini", true, 72, false, false},
    };
    std::vector<HANDLE> held;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    for (const auto& row : cases) {
        const std::wstring path = (dir / row.name).wstring();
        WriteFile(dir / row.name, "left");
        ULARGE_INTEGER time{{now.dwLowDateTime, now.dwHighDateTime}};
        time.QuadPart -= static_cast<ULONGLONG>(row.hoursOld) * 3600 * 10'000'000;
        const FILETIME written{time.LowPart, time.HighPart};
        const HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << row.name;
        ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &written)) << row.name;
        CloseHandle(file);
        if (row.hidden) {
            ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN)) << row.name;
        }
        if (row.heldOpen)
            held.push_back(CreateFileW(path.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       0, nullptr));
    }
    TScriptedAppHost host;
    EXPECT_EQ(ConvertAs(kTrackLogToKml, Utf8(dir / "walk.nmea"), TConversionOptions{}, host, SystemEnvironment()),
              TConversionOutcome::Converted);
    for (const HANDLE handle : held)
        CloseHandle(handle);
    for (const auto& row : cases) {
        if (!row.hidden && (GetFileAttributesW((dir / row.name).wstring().c_str()) & FILE_ATTRIBUTE_HIDDEN))
            continue; // Wine calls every name that starts with a dot hidden
        EXPECT_EQ(!fs::exists(dir / row.name), row.removed) << row.name;
    }
}

// The temporary output is hidden while it is written, as the KMZ's document
// is (Explorer used to show it for the whole conversion); the output that
// takes its place is not. (Wine calls every name that starts with a dot
// hidden, so there the first half holds whatever the program does.)
TEST(Windows, TheTemporaryOutputIsHiddenAndTheOutputIsNot)
{
    TTempDir dir;
    WriteFile(dir / "walk.nmea", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");
    WriteFile(dir / "walk.kml", "earlier");
    TEnvironment environment = SystemEnvironment();
    std::vector<DWORD> whileWritten;
    environment.Output.Sync = [&](TOutputFile::TSyncTarget target, const TOutputFile::TStep& system) {
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            if (target == TOutputFile::TSyncTarget::FileData
                && entry.path().filename().wstring().ends_with(L"-walk.kml.tmp"))
                whileWritten.push_back(GetFileAttributesW(entry.path().wstring().c_str()));
        return system();
    };
    TScriptedAppHost host;
    EXPECT_EQ(ConvertAs(kTrackLogToKml, Utf8(dir / "walk.nmea"), TConversionOptions{}, host, environment),
              TConversionOutcome::Converted);
    ASSERT_EQ(whileWritten.size(), 1u);
    EXPECT_TRUE(whileWritten[0] & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_FALSE(GetFileAttributesW((dir / "walk.kml").wstring().c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"walk.kml", "walk.nmea"}));
}

// A KMZ's document is taken out into a hidden file beside it while it is
// read. A sync client or the indexer woken by that file (megabytes of KML in
// a Dropbox folder) used to be able to open it, however it shared, until
// the reading ended: now no other open succeeds.
TEST(Windows, NoOtherProgramCanOpenAKmzsScratchFile)
{
    TTempDir dir;
    std::string document =
        "<kml><Placemark><name>a</name><Point><coordinates>135,35,0</coordinates></Point>"
        "</Placemark></kml>\r\n";
    WriteFile(dir / "walk.kmz", test::Archive({{"doc.kml", document}}));
    TEnvironment environment = SystemEnvironment();
    int scratchFiles = 0;
    environment.Reading.AfterBlock = [&] {
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            const std::wstring name = entry.path().filename().wstring();
            if (!name.starts_with(L".wayfold-") || name.find(L"walk.pot") != std::wstring::npos)
                continue;
            ++scratchFiles;
            for (const DWORD access : {DWORD{GENERIC_READ}, DWORD{DELETE}}) {
                const HANDLE other = CreateFileW(entry.path().wstring().c_str(), access,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                 OPEN_EXISTING, 0, nullptr);
                EXPECT_EQ(other, INVALID_HANDLE_VALUE) << "another program opened the scratch file, access " << access;
                if (other != INVALID_HANDLE_VALUE)
                    CloseHandle(other);
            }
        }
    };
    TScriptedAppHost host;
    EXPECT_EQ(ConvertFile(Utf8(dir / "walk.kmz"), TConversionOptions{}, host, environment),
              TConversionOutcome::Converted);
    EXPECT_EQ(scratchFiles, 1);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"walk.kmz", "walk.pot"}));
}

// The log being read can be renamed or replaced by another program meanwhile,
// as on POSIX: it is opened with delete sharing.
TEST(Windows, AFileBeingReadCanBeRenamed)
{
    TTempDir dir;
    WriteFile(dir / "walk.nmea", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");
    TTextReader reader(Utf8(dir / "walk.nmea"));
    EXPECT_TRUE(MoveFileExW((dir / "walk.nmea").wstring().c_str(), (dir / "moved.nmea").wstring().c_str(), 0))
        << GetLastError();
    TPaddedView line;
    EXPECT_TRUE(reader.ReadLine(line));
    EXPECT_TRUE(line.starts_with("$GPGGA"));
}

// What the file calls are handed: full paths in the "\\?\" form, which
// Windows does not cut at 260 characters whatever LongPathsEnabled says
// (Wine has no such limit, so the form itself is what shows the mend).
TEST(Windows, FileCallsGetPathsInTheLongForm)
{
    wchar_t current[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, current), 0u);
    const std::string here = Narrow(current);
    const struct {
        std::string path;
        std::wstring system;
    } cases[] = {
        {"C:\\logs\\walk.nmea", LR"(\\?\C:\logs\walk.nmea)"},
        {"C:/logs/./old/../walk.nmea", LR"(\\?\C:\logs\walk.nmea)"},
        {"\\\\server\\share\\walk.nmea", LR"(\\?\UNC\server\share\walk.nmea)"},
        {"\\\\?\\C:\\logs\\walk.nmea", LR"(\\?\C:\logs\walk.nmea)"},
        {"walk.nmea", LR"(\\?\)" + Widen(here) + (here.ends_with('\\') ? L"" : L"\\") + L"walk.nmea"},
        {"\\\\.\\NUL", LR"(\\.\NUL)"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(SystemPath(row.path), row.system) << row.path;
}

// Paths beyond 260 characters, on a Windows whose LongPathsEnabled is off (the
// default): a log in a folder whose path is over 300 characters converts from
// the console program, its relative and its full path alike.
TEST(Windows, PathsLongerThanMaxPath)
{
    TTempDir dir;
    fs::copy_file(WAYFOLD_PROGRAM, dir / "wayfold-cli.exe");
    WriteFile(dir / "wayfold.ini", "0\r\n0\r\n0\r\n");
    std::wstring deep = L"deep";
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + (dir.Path() / deep).wstring()).c_str(), nullptr));
    for (int i = 0; i < 5; ++i) {
        deep += L"\\" + std::wstring(60, static_cast<wchar_t>(L'a' + i));
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + (dir.Path() / deep).wstring()).c_str(), nullptr));
    }
    const std::wstring full = L"\\\\?\\" + (dir.Path() / deep).wstring();
    const std::string fix = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    for (const wchar_t* name : {L"\\walk.nmea", L"\\歩いた道.log"}) {
        const HANDLE file = CreateFileW((full + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ::WriteFile(file, fix.data(), static_cast<DWORD>(fix.size()), &written, nullptr);
        CloseHandle(file);
    }
    const std::string relative = Narrow(deep + L"\\walk.nmea");
    const std::string absolute = Narrow((dir.Path() / deep).wstring() + L"\\歩いた道.log");
    ASSERT_GT(absolute.size(), 300u);
    const auto run = test::RunProgramHeadless(dir.Path(), relative + " \"" + absolute + "\"");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(GetFileAttributesW((full + L"\\walk.kml").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW((full + L"\\歩いた道.kml").c_str()), INVALID_FILE_ATTRIBUTES);
}

// --times for one run of the console program: a log without a date is
// converted without them, with its message, and the run still succeeds.
TEST(Windows, ConsoleProgramWithTimes)
{
    TTempDir dir;
    fs::copy_file(WAYFOLD_PROGRAM, dir / "wayfold-cli.exe");
    WriteFile(dir / "dated.nmea", "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n");
    WriteFile(dir / "undated.nmea", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");

    const auto run = test::RunProgramHeadless(dir.Path(), "--times --points dated.nmea undated.nmea");
    EXPECT_EQ(run.Status, 0);
    EXPECT_NE(run.Err.find("undated.nmea"), std::string::npos) << run.Err;
    EXPECT_NE(ReadFile(dir / "dated.kml").find("<TimeStamp><when>1994-03-23T12:35:19Z</when></TimeStamp>"),
              std::string::npos);
    EXPECT_NE(ReadFile(dir / "undated.kml").find("http://earth.google.com/kml/2.0"), std::string::npos);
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
    EXPECT_EQ(run.Err, "Wayfold: missing.log: ファイルが開けません。\r\n"); // lines as Windows ends them
    EXPECT_NE(ReadFile(dir / "歩いた道.kml").find("             歩いた道\r\n"), std::string::npos);
    const auto names = dir.Names();
    EXPECT_NE(std::find(names.begin(), names.end(), "walk.kml"), names.end()) << "not written lower-cased";
    EXPECT_EQ(ReadFile(dir / "wayfold.ini"), "0\r\n0\r\n0\r\n");
    EXPECT_FALSE(fs::exists(dir / "wayfold-cli.ini"));

    // Standard input from NUL is no console: the overwrite question is
    // answered Cancel, and said so (NUL used to count as a terminal).
    const auto again = test::RunProgramHeadless(dir.Path(), "walk.nmea");
    EXPECT_EQ(again.Status, 1);
    EXPECT_NE(again.Err.find("コンソールで確認できないため、上書きしませんでした"), std::string::npos) << again.Err;
}

// `wayfold-cli.exe x.nmea > log.txt` used to write UTF-8, which `type` and
// `more` on a Japanese console show as mojibake: redirected, the messages are
// in the console's code page, 932 here (the ANSI one, Wine having no console).
TEST(Windows, RedirectedMessagesInTheConsolesCodePage)
{
    TTempDir dir;
    fs::copy_file(WAYFOLD_PROGRAM, dir / "wayfold-cli.exe");
    const std::wstring command =
        L"cd /d \"" + dir.Path().wstring() + L"\" && wayfold-cli.exe 歩いた道.log 2> err.txt < NUL";
    EXPECT_EQ(_wsystem(command.c_str()), 1);
    const std::string written = ReadFile(dir / "err.txt");
    EXPECT_EQ(written, TCodePage::Named("CP932").Encode("Wayfold: 歩いた道.log: ファイルが開けません。\r\n"));
}

// The portable program used to create a file beside itself at every start
// to learn whether its folder can be written: from Documents or the Desktop,
// Controlled Folder Access raised a notice each time. Its folder is now asked
// about only where a choice depends on it: not while the user's own file is
// read and left unchanged, only when changed settings are written.
TEST(Windows, TheProgramsFolderIsAskedAboutOnlyWhenSettingsAreWritten)
{
    const struct {
        const char* name;
        bool change;
        bool asked;
    } cases[] = {
        {"the user's file read and left as it was", false, false},
        {"changed settings written at the close", true, true},
    };
    for (const auto& row : cases) {
        TTempDir dir;
        fs::create_directories(dir / "bin");
        fs::create_directories(dir / "config" / "wayfold");
        WriteFile(dir / "config" / "wayfold" / "wayfold.ini", "1\r\n0\r\n0\r\n");
        const HANDLE created =
            FindFirstChangeNotificationW((dir / "bin").wstring().c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
        ASSERT_NE(created, INVALID_HANDLE_VALUE);
        const TSettingsLocation location = LocateSettings(Utf8(dir / "bin" / "wayfold.exe"), Utf8(dir / "config"));
        TScriptedAppHost host;
        TOptions options;
        TSettingsOnDisk onDisk = LoadSettingsAtStart(location, options, host, TCodePage::System());
        EXPECT_TRUE(options.Conversion.ShiftTokyoDatum) << row.name;
        if (row.change)
            options.Conversion.FlattenAltitudes = true;
        EXPECT_TRUE(SaveSettingsAtClose(location, onDisk, options, host, TCodePage::System())) << row.name;
        EXPECT_EQ(WaitForSingleObject(created, 1000) == WAIT_OBJECT_0, row.asked) << row.name;
        FindCloseChangeNotification(created);
        EXPECT_EQ(ReadFile(dir / (row.change ? "bin/wayfold.ini" : "config/wayfold/wayfold.ini")),
                  row.change ? "1\r\n0\r\n1\r\n0\r\n" : "1\r\n0\r\n0\r\n") // written with the times line
            << row.name;
    }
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
    const std::wstring command =
        L"cd /d \"" + (dir / "work").wstring() + L"\" && ..\\bin\\wayfold-cli.exe ..\\walk.nmea" + L" 2> NUL < NUL";
    EXPECT_EQ(_wsystem(command.c_str()), 0);
    EXPECT_TRUE(fs::exists(dir / "walk.kml"));
    EXPECT_TRUE(fs::exists(settings / "wayfold.ini"));
    EXPECT_TRUE(fs::is_empty(dir / "work"))
        << "the current folder got " << fs::directory_iterator(dir / "work")->path();
}

// What Explorer shows as the program's version is what --version prints.
// The window takes each icon from an image of its own size: at 125 % and
// 150 % the title bar wants 20 and 24 px, which the icon used to lack (Windows
// then shrank the 32 px one).
TEST(Windows, TheIconHasAnImageForEachCommonSize)
{
    const HMODULE program = LoadLibraryExW(Widen(WAYFOLD_WINDOW_PROGRAM).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr) << GetLastError();
    const HRSRC group = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)); // RT_GROUP_ICON
    ASSERT_NE(group, nullptr);
    const auto* directory = static_cast<const unsigned char*>(LockResource(LoadResource(program, group)));
    std::vector<int> sizes;
    const int count = directory[4] | directory[5] << 8;
    for (int k = 0; k < count; ++k) // 14-byte entries after a 6-byte head; width first, 0 for 256
        sizes.push_back(directory[6 + 14 * k] == 0 ? 256 : directory[6 + 14 * k]);
    FreeLibrary(program);
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<int>{16, 20, 24, 32, 48, 256}));
}

// Both programs say in their manifest that they run as whoever starts them:
// without it Windows guesses from a program's name and contents whether it
// is a setup that needs an administrator (and virtualizes a 32-bit one's
// writes).
TEST(Windows, BothProgramsRunAsTheirInvoker)
{
    for (const char* path : {WAYFOLD_WINDOW_PROGRAM, WAYFOLD_PROGRAM}) {
        const HMODULE program = LoadLibraryExW(Widen(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(program, nullptr) << path << ": " << GetLastError();
        const HRSRC resource = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)); // RT_MANIFEST
        ASSERT_NE(resource, nullptr) << path;
        const std::string manifest(static_cast<const char*>(LockResource(LoadResource(program, resource))),
                                   SizeofResource(program, resource));
        FreeLibrary(program);
        EXPECT_NE(manifest.find(R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)"), std::string::npos)
            << path;
        EXPECT_NE(manifest.find(R"(<trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">)"), std::string::npos) << path;
    }
}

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
    EXPECT_TRUE(run.Err.starts_with("Wayfold: 不明なオプション / unknown option: -x.nmea\r\n\r\n")) << run.Err;
    EXPECT_FALSE(fs::exists(dir / "-x.kml"));
    run = test::RunProgramHeadless(dir.Path(), "-- -x.nmea");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(fs::exists(dir / "-x.kml"));
}

} // namespace
} // namespace wayfold
