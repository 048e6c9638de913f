// What the application does with POSIX files and processes: read-only
// folders, FIFOs and devices, and the built program run headless.
#include "app/headless.h"
#include "app/intake.h"
#include "app/settings.h"
#include "app/startup.h"
#include "runtime/errors.h"
#include "runtime/file_system.h"
#include "runtime/output_file.h"
#include "scripted_app_host.h"
#include "test_support.h"
#include "test_support_posix.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace wayfold {
namespace {

using test::ReadFile;
using test::TScriptedAppHost;
using test::TTempDir;
using test::WriteFile;

const TCodePage kUtf8Names = TCodePage::Named("UTF-8");

constexpr std::string_view kOneFix = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";

// A program folder that this process may not write: a read-only mount for
// root, whom mode bits do not stop; mode bits for anyone else.
class TUnwritableFolder {
public:
    explicit TUnwritableFolder(const std::filesystem::path& folder) : folder_(folder)
    {
        if (::geteuid() == 0)
            mount_.emplace(folder);
        else
            std::filesystem::create_directories(folder);
    }
    ~TUnwritableFolder()
    {
        std::error_code ignored;
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
    }
    // Call after filling it; false when the system refused.
    bool Seal()
    {
        if (!mount_) {
            std::filesystem::permissions(folder_,
                                         std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
            return true;
        }
        return mount_->Mounted() && mount_->MakeReadOnly();
    }

private:
    std::filesystem::path folder_;
    std::optional<test::TReadOnlyMount> mount_;
};

// With a read-only program folder holding a wayfold.ini, that file used to win
// at every start while the close wrote the user's copy: changes never came back.
TEST(Settings, TheFileReadIsTheFileWritten)
{
    const struct {
        const char* name;
        bool programFolderWritable;
        const char* beside;   // nullptr: none
        const char* userFile; // nullptr: none; "<folder>": a folder of that name
        bool transGeo;        // as read at start
        bool saved;           // the close succeeds
        const char* readBack; // what the next start reads, from the file written
    } cases[] = {
        {"writable program folder: the file beside it", true, "1\r\n1\r\n0\r\n", "0\r\n0\r\n1\r\n", true, true,
         "0\r\n1\r\n0\r\n0\r\n"},
        {"read-only: beside gives starting values", false, "1\r\n1\r\n0\r\n", nullptr, true, true,
         "0\r\n1\r\n0\r\n0\r\n"},
        {"read-only: the user's file wins once it exists", false, "1\r\n1\r\n0\r\n", "0\r\n0\r\n1\r\n", false, true,
         "0\r\n1\r\n0\r\n0\r\n"},
        {"read-only: no file anywhere", false, nullptr, nullptr, false, true, "0\r\n1\r\n0\r\n0\r\n"},
        {"a folder named like the file", false, "1\r\n1\r\n0\r\n", "<folder>", false, false, nullptr},
    };
    for (const auto& row : cases) {
        TTempDir dir;
        const auto bin = dir / "bin";
        TUnwritableFolder unwritable(bin);
        if (row.beside)
            WriteFile(bin / "wayfold.ini", row.beside);
        if (!row.programFolderWritable && !unwritable.Seal())
            GTEST_SKIP() << "no read-only folder on this machine";
        const auto user = dir / "config" / "wayfold" / "wayfold.ini";
        if (row.userFile && std::string(row.userFile) == "<folder>") {
            std::filesystem::create_directories(user);
        } else if (row.userFile) {
            std::filesystem::create_directories(user.parent_path());
            WriteFile(user, row.userFile);
        }

        const auto location = LocateSettings((bin / "wayfold").string(), (dir / "config").string());
        TScriptedAppHost host;
        TOptions options;
        TSettingsOnDisk onDisk = LoadSettingsAtStart(location, options, host, kUtf8Names);
        EXPECT_TRUE(onDisk.Readable) << row.name;
        EXPECT_EQ(options.Conversion.ShiftTokyoDatum, row.transGeo) << row.name;

        // The user changes the options, and the window closes.
        options = TOptions{{false, TDisplayForm::Point, false}};
        EXPECT_EQ(SaveSettingsAtClose(location, onDisk, options, host, kUtf8Names), row.saved) << row.name;
        if (!row.saved) {
            ASSERT_EQ(host.Shown.size(), 1u) << row.name;
            EXPECT_EQ(host.Shown[0].Kind, "error");
            EXPECT_NE(host.Shown[0].Text.find("wayfold.ini"), std::string::npos) << host.Shown[0].Text;
            continue;
        }
        EXPECT_EQ(ReadFile(location.ForReading()), row.readBack) << row.name;
        TOptions next;
        LoadSettingsAtStart(location, next, host, kUtf8Names);
        EXPECT_EQ(next.SelectedForm(), TDisplayForm::Point) << row.name;
        EXPECT_TRUE(host.Shown.empty()) << row.name;
    }
}

mode_t CurrentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// What the close writes, for settings files as their owners made them: an
// unreadable file stays for the user to look at; unchanged values write
// nothing; a link is written through and stays a link; a link to a device is
// neither read nor written.
TEST(Settings, TheCloseWritesOnlyWhatChangedAndKeepsTheOwnersFile)
{
    const struct {
        const char* name;
        const char* content; // of the file itself, or of the link's target
        const char* link;    // the link's target, relative to the folder; none: a plain file
        bool change;         // the user changes an option before the close
        bool readable;
        const char* after; // the file (or target) after the close
    } rows[] = {
        {"unreadable", "1\r\nx\r\n", nullptr, true, false, "1\r\nx\r\n"},
        {"unchanged", "1 \r\n5\r\n0\r\n", nullptr, false, true, "1 \r\n5\r\n0\r\n"},
        {"changed", "1\r\n1\r\n0\r\n", nullptr, true, true, "1\r\n1\r\n1\r\n0\r\n"},
        {"a link, unchanged", "1\r\n1\r\n0\r\n", "dotfiles/wayfold.ini", false, true, "1\r\n1\r\n0\r\n"},
        {"a link, changed", "1\r\n1\r\n0\r\n", "dotfiles/wayfold.ini", true, true, "1\r\n1\r\n1\r\n0\r\n"},
        {"a link to nothing", nullptr, "dotfiles/wayfold.ini", false, true, "0\r\n0\r\n1\r\n0\r\n"},
        {"a link to a device", nullptr, "/dev/null", true, false, nullptr},
    };
    for (const auto& row : rows) {
        TTempDir dir;
        std::filesystem::create_directories(dir / "dotfiles");
        const auto file = dir / "wayfold.ini";
        const std::filesystem::path target = row.link
            ? (std::string(row.link).starts_with("/") ? std::filesystem::path(row.link) : dir / row.link)
            : file;
        if (row.link) {
            ASSERT_EQ(::symlink(row.link, file.c_str()), 0);
        }
        if (row.content)
            WriteFile(target, row.content);
        struct stat before {};
        ::stat(target.c_str(), &before);
        ::usleep(20'000); // a write would show in the time

        TSettingsLocation location;
        location.BesideExecutable = file.string();
        TScriptedAppHost host;
        TOptions options;
        TSettingsOnDisk onDisk = LoadSettingsAtStart(location, options, host, kUtf8Names);
        EXPECT_EQ(onDisk.Readable, row.readable) << row.name;
        if (row.change)
            options.Conversion.FlattenAltitudes = !options.Conversion.FlattenAltitudes;
        EXPECT_TRUE(SaveSettingsAtClose(location, onDisk, options, host, kUtf8Names)) << row.name;

        if (row.link) {
            EXPECT_TRUE(std::filesystem::is_symlink(file)) << row.name << ": the link stays";
        }
        if (!row.after) {
            EXPECT_TRUE(std::filesystem::is_character_file("/dev/null")) << row.name;
            continue;
        }
        EXPECT_EQ(ReadFile(target), row.after) << row.name;
        struct stat after {};
        ::stat(target.c_str(), &after);
        const bool written = after.st_ino != before.st_ino || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec
            || after.st_mtim.tv_sec != before.st_mtim.tv_sec;
        EXPECT_EQ(written, (row.change && row.readable) || !row.content) << row.name;
        if (!row.content) {
            EXPECT_EQ(after.st_mode & 0777, 0666 & ~CurrentUmask()) << row.name << ": a new file's mode";
        }
    }
}

// The XDG rules: a relative XDG_CONFIG_HOME is ignored, ~/.config taken.
TEST(Settings, ARelativeConfigHomeIsIgnored)
{
    const char* home = std::getenv("HOME");
    const std::string saved = home ? home : "";
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string> savedXdg = xdg ? std::optional<std::string>(xdg) : std::nullopt;
    TTempDir someone;
    ::setenv("HOME", someone.Path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(UserConfigHome(), someone.Path().string() + "/.config");
    ::setenv("XDG_CONFIG_HOME", "/elsewhere/config", 1);
    EXPECT_EQ(UserConfigHome(), "/elsewhere/config");
    ::setenv("HOME", saved.c_str(), 1);
    if (savedXdg)
        ::setenv("XDG_CONFIG_HOME", savedXdg->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

// A system account's home that does not exist ("nobody": /nonexistent)
// ended every run with a message about "/nonexistent/.config/wayfold/
// wayfold.ini", and root's missing home was made: such a home holds no
// settings and nothing is said. Where the settings folder cannot be made,
// the message names it and the reason it could not be made (it named the
// file, with ENOENT).
TEST(Settings, AHomeThatIsNoPlaceHoldsNoSettings)
{
    const char* home = std::getenv("HOME");
    const std::string saved = home ? home : "";
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string> savedXdg = xdg ? std::optional<std::string>(xdg) : std::nullopt;
    ::unsetenv("XDG_CONFIG_HOME");
    const struct {
        const char* name;
        const char* config; // what lies at ~/.config: nothing, a folder or a file
        bool homeExists;
        const char* shown; // "@" for the home
    } cases[] = {
        {"a home that does not exist", nullptr, false, nullptr},
        {"a home without .config", nullptr, true, nullptr},
        {"a .config of its own", "<folder>", true, nullptr},
        {"a .config that is a file", "not a folder", true,
         "フォルダー \"@/.config/wayfold\" を作成できません。(Not a directory)"},
    };
    for (const auto& c : cases) {
        TTempDir dir;
        const std::filesystem::path user = dir / "home";
        if (c.homeExists)
            std::filesystem::create_directory(user);
        if (c.config && std::string(c.config) == "<folder>")
            std::filesystem::create_directory(user / ".config");
        else if (c.config)
            WriteFile(user / ".config", c.config);
        ::setenv("HOME", user.c_str(), 1);
        const TSettingsLocation location = ProgramSettings(false);
        TScriptedAppHost host;
        TOptions options;
        TSettingsOnDisk onDisk = LoadSettingsAtStart(location, options, host, kUtf8Names);
        options = TOptions{{true, TDisplayForm::Point, false}};
        SaveSettingsAtClose(location, onDisk, options, host, kUtf8Names);
        if (c.shown) {
            std::string shown = c.shown;
            shown.replace(shown.find('@'), 1, user.string());
            ASSERT_EQ(host.Shown.size(), 1u) << c.name;
            EXPECT_EQ(host.Shown[0].Text, shown) << c.name;
        } else {
            EXPECT_TRUE(host.Shown.empty()) << c.name << ": " << host.Shown[0].Text;
        }
        EXPECT_EQ(std::filesystem::exists(user), c.homeExists) << c.name << ": the home was made";
        const bool written = c.homeExists && !c.shown;
        EXPECT_EQ(std::filesystem::exists(user / ".config" / "wayfold" / "wayfold.ini"), written) << c.name;
        if (written) {
            EXPECT_EQ(std::filesystem::status(user / ".config" / "wayfold").permissions(),
                      std::filesystem::perms::owner_all & ~std::filesystem::perms(CurrentUmask()))
                << c.name;
        }
    }
    ::setenv("HOME", saved.c_str(), 1);
    if (savedXdg)
        ::setenv("XDG_CONFIG_HOME", savedXdg->c_str(), 1);
}

// A FIFO named wayfold.ini held the start for ever (open waited for a
// writer): it is now refused as a file that cannot be read, the defaults kept.
TEST(Settings, AFifoIsRefusedAtOnce)
{
    TTempDir dir;
    ASSERT_EQ(::mkfifo((dir / "wayfold.ini").c_str(), 0600), 0);
    TOptions options;
    test::ExpectError<InOutError>([&] { ReadSettings(test::Utf8(dir / "wayfold.ini"), options); },
                                  "を読み込めません。(通常のファイルではありません)");
    EXPECT_TRUE(options == TOptions{}) << "the defaults";
}

// The mode of a new output was learned by setting the umask to 0 and back,
// which raced with the toolkit's threads creating files meanwhile; it is now
// read without touching it, and still followed.
TEST(OutputFiles, TheirModeFollowsTheUmask)
{
    for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}}) {
        TTempDir dir;
        const mode_t before = ::umask(mask);
        {
            TOutputFile file(test::Utf8(dir / "new.kml"));
            file.Write("x");
            file.Commit();
        }
        const mode_t during = ::umask(before);
        struct stat info {};
        ASSERT_EQ(::stat((dir / "new.kml").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << std::oct << mask;
        EXPECT_EQ(during, mask) << "the umask was changed";
    }
}

// In a folder that cannot hold an unnamed file (vfat, some network shares)
// the output is first written under a name of its own, which a SIGKILL or a
// power cut leaves behind; elsewhere the unnamed file is named for the
// commit's flush, during which the power may fail. A later output in that
// folder removes such a file of this user's once it is older than any run; a
// newer one, another name and a link of that name stay (and only this user's
// files are taken).
TEST(OutputFiles, ANamedTemporaryLeftByACrashGoesWithALaterOutput)
{
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(72);
    const auto recent = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    const struct {
        const char* name;
        bool old;
        bool link;
        bool removed;
    } cases[] = {
        {".wayfold-ab12cd-walk.kml.tmp", true, false, true},
        {".wayfold-ef34gh.tmp", true, false, true}, // a KMZ's document
        {".wayfold-ij56kl-run.kml.tmp", false, false, false},
        {".wayfold-notes.txt", true, false, false},
        {".wayfold-mn78op-link.kml.tmp", true, true, false},
        {".walk.kml.qr90st", true, false, false}, // no name of the program's
    };
    for (const bool unnamedFiles : {false, true}) {
        TTempDir dir;
        WriteFile(dir / "target", "a user's file");
        for (const auto& row : cases) {
            if (row.link) {
                std::filesystem::create_symlink("target", dir / row.name);
                continue;
            }
            WriteFile(dir / row.name, "left");
            std::filesystem::last_write_time(dir / row.name, row.old ? old : recent);
        }
        TOutputFile::TSeams seams;
        if (!unnamedFiles) {
            seams.CreateUnnamed = [](const TOutputFile::TStep&) {
                errno = EOPNOTSUPP;
                return false;
            };
        }
        {
            TOutputFile output((dir / "a.pot").string(), seams);
            output.WriteLine("new");
            ASSERT_EQ(output.Commit(), TOutputFile::TCommitted::Yes);
        }
        for (const auto& row : cases)
            EXPECT_EQ(std::filesystem::symlink_status(dir / row.name).type() == std::filesystem::file_type::not_found,
                      row.removed)
                << row.name << (unnamedFiles ? ", unnamed files" : ", named only");
        EXPECT_EQ(ReadFile(dir / "target"), "a user's file");
        EXPECT_EQ(ReadFile(dir / "a.pot"), "new\r\n");
    }
}

TEST(Intake, FilesThatCannotBeOpened)
{
    TTempDir dir;
    std::filesystem::create_directories(dir / "a folder.log");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    const std::string paths[] = {(dir / "a folder.log").string(), (dir / "missing.nmea").string(),
                                 (dir / "pipe").string(), "/dev/zero"};
    const char* names[] = {"a folder.log", "missing.nmea", "pipe", "zero"};
    for (int i = 0; i < 4; ++i) {
        TScriptedAppHost host;
        EXPECT_EQ(ConvertFile(paths[i], TConversionOptions{}, host, test::TestEnvironment()),
                  TConversionOutcome::CannotOpen)
            << paths[i];
        ASSERT_EQ(host.Shown.size(), 1u);
        EXPECT_EQ(host.Shown[0].Text, std::string("ファイルが開けません。\n") + names[i]);
    }
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a folder.log", "pipe"}));
}

// A symbolic link at the output's name is an output: asked about, even when
// it leads nowhere (or to itself), kept when the answer is Cancel, and
// replaced itself, never written through, when it is OK.
TEST(Intake, ALinkAtTheOutputsNameIsAnOutput)
{
    const struct {
        const char* name;
        const char* target; // relative to the folder
    } links[] = {{"dangling", "nowhere/walk.kml"},
                 {"to itself", "walk.kml"},
                 {"to a file", "elsewhere.kml"},
                 {"to a device", "/dev/null"}};
    for (const auto& link : links) {
        for (const bool replace : {false, true}) {
            TTempDir dir;
            WriteFile(dir / "walk.nmea", kOneFix);
            WriteFile(dir / "elsewhere.kml", "theirs");
            ASSERT_EQ(::symlink(link.target, (dir / "walk.kml").c_str()), 0);
            TScriptedAppHost host;
            host.Answers = {replace};
            const TConversionOutcome outcome =
                ConvertFile((dir / "walk.nmea").string(), TConversionOptions{}, host, test::TestEnvironment());
            ASSERT_EQ(host.Shown.size(), 1u) << link.name;
            EXPECT_EQ(host.Shown[0].Kind, "prompt") << link.name;
            EXPECT_EQ(outcome, replace ? TConversionOutcome::Converted : TConversionOutcome::Declined) << link.name;
            EXPECT_EQ(std::filesystem::is_symlink(dir / "walk.kml"), !replace) << link.name;
            EXPECT_EQ(ReadFile(dir / "elsewhere.kml"), "theirs") << link.name;
            if (replace) {
                EXPECT_NE(ReadFile(dir / "walk.kml").find("<coordinates>"), std::string::npos) << link.name;
                EXPECT_EQ(std::filesystem::status(dir / "walk.kml").permissions()
                              & std::filesystem::perms::others_write,
                          std::filesystem::perms::none)
                    << link.name << ": a new file's mode, not the link's";
            }
        }
    }
}

// A FIFO or a device at the output's name is refused before anything is
// read, with a message that says what it is; nothing opens it.
TEST(Intake, AnOutputThatIsNoRegularFileIsRefused)
{
    TTempDir dir;
    WriteFile(dir / "walk.nmea", kOneFix);
    ASSERT_EQ(::mkfifo((dir / "walk.kml").c_str(), 0600), 0);
    TScriptedAppHost host;
    test::ExpectError<InOutError>(
        [&] { ConvertFile((dir / "walk.nmea").string(), TConversionOptions{}, host, test::TestEnvironment()); },
        "walk.kml\" を作成できません。(通常のファイルではありません)");
    EXPECT_TRUE(host.Shown.empty()) << "no question";
}

// Under a Shift-JIS locale a file's name is Shift-JIS bytes: the error box
// decodes it as every other message does (it used to show the raw bytes).
TEST(Intake, AnInOutErrorDecodesTheFilesName)
{
    TTempDir dir;
    const std::string walk = "\x95\xe0\x82\xa2\x82\xbd"; // 歩いた in CP932
    WriteFile(dir / (walk + ".nmea"), "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");
    ASSERT_EQ(::mkfifo((dir / (walk + ".kml")).c_str(), 0600), 0); // it cannot be replaced
    TEnvironment environment = test::TestEnvironment();
    environment.FileNameCodePage = TCodePage::Named("CP932");
    TScriptedAppHost host;
    ConvertFiles({(dir / (walk + ".nmea")).string()}, TConversionOptions{}, host, environment);
    ASSERT_EQ(host.Shown.size(), 1u);
    EXPECT_EQ(host.Shown[0].Kind, "error");
    EXPECT_NE(host.Shown[0].Text.find("歩いた.kml\" を作成できません。"), std::string::npos) << host.Shown[0].Text;
}

// The built program, without a display, on a small log beside a copy of it.
TEST(Headless, ConvertsBesideTheLogAndSavesTheSettings)
{
    TTempDir dir;
    std::filesystem::copy_file(WAYFOLD_PROGRAM, dir / "wayfold");
    WriteFile(dir / "Walk Tokyo.nmea", kOneFix);
    WriteFile(dir / "wayfold.ini", "0\r\n1\r\n0\r\n");

    auto run = test::RunProgramHeadless(dir.Path(), "'Walk Tokyo.nmea'");
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, "");
    const std::string kml = ReadFile(dir / "Walk Tokyo.kml");
    EXPECT_NE(kml.find("             Walk Tokyo\r\n"), std::string::npos);
    EXPECT_NE(kml.find("<coordinates> 11.51666667,48.11730000,545.4 </coordinates>"), std::string::npos);
    EXPECT_EQ(ReadFile(dir / "wayfold.ini"), "0\r\n1\r\n0\r\n");

    // The output now exists: without a terminal the prompt is answered Cancel.
    run = test::RunProgramHeadless(dir.Path(), "'Walk Tokyo.nmea' missing.nmea");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err,
              "Wayfold: Walk Tokyo.nmea: 出力ファイル: Walk Tokyo.kml がすでに存在します.   上書きしますか？\n"
              "Wayfold: Walk Tokyo.nmea: 端末で確認できないため、上書きしませんでした (上書きするには --yes)\n"
              "Wayfold: missing.nmea: ファイルが開けません。\n");

    run = test::RunProgramHeadless(dir.Path(), "");
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("wayfold"), std::string::npos);
}

// Of two files, the one without a position is named on standard error; the
// other is converted.
// --times for one run: the times in the KML, the settings untouched; a log
// without a date converts without them, with its message, and status 0.
TEST(Headless, TimesForOneRun)
{
    TTempDir dir;
    std::filesystem::copy_file(WAYFOLD_PROGRAM, dir / "wayfold");
    WriteFile(dir / "wayfold.ini", "0\r\n0\r\n1\r\n0\r\n");
    WriteFile(dir / "dated.nmea", "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n");
    WriteFile(dir / "undated.nmea", kOneFix);

    const auto run = test::RunProgramHeadless(dir.Path(), "--times dated.nmea undated.nmea");
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, "Wayfold: undated.nmea: 時刻のないファイルです。時刻なしで変換しました。\n");
    EXPECT_NE(ReadFile(dir / "dated.kml").find("      <when>1994-03-23T12:35:19Z</when>"), std::string::npos);
    EXPECT_NE(ReadFile(dir / "undated.kml").find("http://earth.google.com/kml/2.0"), std::string::npos);
    EXPECT_EQ(ReadFile(dir / "wayfold.ini"), "0\r\n0\r\n1\r\n0\r\n") << "never saved";

    WriteFile(dir / "wayfold.ini", "0\r\n0\r\n1\r\n1\r\n");
    const auto off = test::RunProgramHeadless(dir.Path(), "--no-times --yes dated.nmea");
    EXPECT_EQ(off.Status, 0);
    EXPECT_EQ(ReadFile(dir / "dated.kml").find("<when>"), std::string::npos);
}

TEST(Headless, AFileWithoutDataIsNamed)
{
    TTempDir dir;
    std::filesystem::copy_file(WAYFOLD_PROGRAM, dir / "wayfold");
    std::filesystem::create_directories(dir / "day 2");
    WriteFile(dir / "walk.nmea", kOneFix);
    WriteFile(dir / "day 2" / "empty.log", "no position here\n");

    const auto run = test::RunProgramHeadless(dir.Path(), "walk.nmea 'day 2/empty.log'");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "Wayfold: day 2/empty.log: 緯度・経度のデータが見つかりませんでした。\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "walk.kml"));
    EXPECT_FALSE(std::filesystem::exists(dir / "day 2" / "empty.kml"));
}

// A read error used to name its file twice on a line that names it already;
// the system's reason follows the user's LC_MESSAGES where it is translated.
TEST(Headless, AReadErrorNamesItsFileOnceInTheUsersLanguage)
{
    TTempDir dir;
    std::filesystem::copy_file(WAYFOLD_PROGRAM, dir / "wayfold");
    std::filesystem::create_symlink("/proc/self/mem", dir / "mem.nmea"); // a regular file whose read fails
    auto run = test::RunProgramHeadless(dir.Path(), "mem.nmea", "LC_ALL=C");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "Wayfold: mem.nmea: ファイルを読み込めません。(Input/output error)\n");
    if (!std::system("locale -a 2>/dev/null | grep -qix 'ja_JP.utf-\\?8'")) {
        run = test::RunProgramHeadless(dir.Path(), "mem.nmea", "LC_ALL= LANG=C LC_MESSAGES=ja_JP.UTF-8");
        EXPECT_EQ(run.Err, "Wayfold: mem.nmea: ファイルを読み込めません。(入力/出力エラーです)\n");
    }
}

// The error that ends a batch and the count of the files left share one
// console line: the error's sentence ends before the count begins.
TEST(Headless, TheErrorThatEndsABatchEndsItsSentenceBeforeTheCount)
{
    TTempDir dir;
    std::filesystem::copy_file(WAYFOLD_PROGRAM, dir / "wayfold");
    WriteFile(dir / "bad.nmea", "$GPGGA,1,4807.038,N,01131.000,E,1,08,0.9,12.5m,M\r\n");
    std::filesystem::create_symlink("/proc/self/mem", dir / "mem.nmea");
    WriteFile(dir / "good.nmea", kOneFix);
    const struct {
        const char* name;
        const char* files;
        const char* line;
    } cases[] = {
        {"a number that is no number, a sentence without its full stop", "bad.nmea good.nmea",
         "Wayfold: bad.nmea: '12.5m' は浮動小数点数ではありません。残りの 1 個のファイルは変換していません。\n"},
        {"a read error, ending in its reason", "mem.nmea good.nmea",
         "Wayfold: mem.nmea: ファイルを読み込めません。(Input/output error) 残りの 1 "
         "個のファイルは変換していません。\n"},
    };
    for (const auto& c : cases) {
        const auto run = test::RunProgramHeadless(dir.Path(), c.files, "LC_ALL=C");
        EXPECT_EQ(run.Status, 1) << c.name;
        EXPECT_EQ(run.Err, c.line) << c.name;
        EXPECT_FALSE(std::filesystem::exists(dir / "good.kml")) << c.name;
    }
}

// Scripts' options: help and version on standard output, the run's options
// over the settings file's without touching it, the overwrite answers, "--",
// and an unknown option refused before anything is converted.
TEST(Headless, CommandLineOptions)
{
    TTempDir dir;
    std::filesystem::copy_file(WAYFOLD_PROGRAM, dir / "wayfold");
    const std::string settings = "0\r\n0\r\n1\r\n";
    WriteFile(dir / "wayfold.ini", settings);
    WriteFile(dir / "walk.nmea", kOneFix);
    WriteFile(dir / "-x.nmea", kOneFix);
    auto out = [&](const std::string& arguments, int& status) {
        const std::string command =
            "cd '" + dir.Path().string() + "' && ./wayfold " + arguments + " 2>/dev/null </dev/null > out.txt";
        const int result = std::system(command.c_str());
        status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
        return ReadFile(dir / "out.txt");
    };
    int status = -1;
    EXPECT_NE(out("--help walk.nmea", status).find("Usage: wayfold [OPTION...] FILE..."), std::string::npos);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out("--version", status), std::string("Wayfold ") + WAYFOLD_VERSION + "\n");
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "walk.kml")) << "--help converted a file";

    // The same document as the settings file with those options would give.
    auto run = test::RunProgramHeadless(dir.Path(), "--points --datum walk.nmea");
    EXPECT_EQ(run.Status, 0) << run.Err;
    const std::string fromOptions = ReadFile(dir / "walk.kml");
    EXPECT_EQ(ReadFile(dir / "wayfold.ini"), settings);
    std::filesystem::remove(dir / "walk.kml");
    WriteFile(dir / "wayfold.ini", "1\r\n1\r\n1\r\n");
    run = test::RunProgramHeadless(dir.Path(), "walk.nmea");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReadFile(dir / "walk.kml"), fromOptions);
    WriteFile(dir / "wayfold.ini", settings);

    // --no keeps the earlier file, --yes replaces it, without a question.
    WriteFile(dir / "walk.kml", "earlier");
    run = test::RunProgramHeadless(dir.Path(), "--no walk.nmea");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "Wayfold: walk.nmea: 上書きしませんでした (上書きするには --yes)\n")
        << "no question it does not ask";
    EXPECT_EQ(ReadFile(dir / "walk.kml"), "earlier");
    run = test::RunProgramHeadless(dir.Path(), "walk.nmea -y");
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, "");
    EXPECT_NE(ReadFile(dir / "walk.kml").find("<LineString>"), std::string::npos) << "the settings' line form";

    // "--" ends the options; an unknown option converts nothing.
    run = test::RunProgramHeadless(dir.Path(), "-- -x.nmea");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(std::filesystem::exists(dir / "-x.kml"));
    std::filesystem::remove(dir / "-x.kml");
    run = test::RunProgramHeadless(dir.Path(), "-x.nmea");
    EXPECT_EQ(run.Status, 2);
    EXPECT_TRUE(run.Err.starts_with("Wayfold: 不明なオプション / unknown option: -x.nmea\n\n")) << run.Err;
    EXPECT_FALSE(std::filesystem::exists(dir / "-x.kml"));
    EXPECT_EQ(ReadFile(dir / "wayfold.ini"), settings);
}

// A stale DISPLAY used to abort the program (exit 134) before it converted
// anything; a read-only program folder kept its file winning over the user's;
// a Shift-JIS table under a UTF-8 locale was not recognised.
TEST(Headless, UnreachableDisplayReadOnlyProgramFolderAndShiftJisUnderUtf8)
{
    TTempDir dir;
    TUnwritableFolder bin(dir / "bin");
    std::filesystem::copy_file(WAYFOLD_PROGRAM, dir / "bin" / "wayfold");
    WriteFile(dir / "bin" / "wayfold.ini", "0\r\n1\r\n1\r\n");
    if (!bin.Seal())
        GTEST_SKIP() << "no read-only folder on this machine";
    std::filesystem::copy_file(test::FixturePath("table.csv"), dir / "table.csv");
    std::string display = ":87";
    while (std::filesystem::exists("/tmp/.X11-unix/X" + display.substr(1)))
        display += "1";

    std::string environment = "DISPLAY=" + display + " LC_ALL=C.UTF-8 XDG_CONFIG_HOME=";
    environment.append(dir.Path()).append("/config");
    const std::string table = std::string(dir.Path()) + "/table.csv";
    auto run = test::RunProgramHeadless(dir / "bin", table, environment);
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, "");
    test::ExpectMatchesGolden(ReadFile(dir / "table.kml"), "table-point.kml");
    const auto user = dir / "config" / "wayfold" / "wayfold.ini";
    EXPECT_EQ(ReadFile(user), "0\r\n1\r\n1\r\n0\r\n");

    // The user's file is the one read from now on.
    WriteFile(user, "0\r\n0\r\n1\r\n");
    std::filesystem::remove(dir / "table.kml");
    run = test::RunProgramHeadless(dir / "bin", table, environment);
    EXPECT_EQ(run.Status, 0);
    EXPECT_NE(ReadFile(dir / "table.kml").find("<LineString>"), std::string::npos) << "not the line form";
}

// Paths a shell hands over: spaces, Japanese, a leading dash, over 300
// characters; a FIFO and a device get the can't-open message.
TEST(BadInput, CommandLinePaths)
{
    TTempDir dir;
    std::filesystem::copy_file(WAYFOLD_PROGRAM, dir / "wayfold");
    const std::string fix = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    const std::string longName = std::string(150, 'x') + ".log";
    std::filesystem::create_directories(dir / "deep" / std::string(200, 'd'));
    const std::filesystem::path longPath = dir / "deep" / std::string(200, 'd') / longName; // beyond 300 characters
    for (const std::filesystem::path& path :
         {dir / "with space.log", dir / "歩いた道.log", dir / "-dash.log", longPath})
        WriteFile(path, fix);
    ASSERT_EQ(::mkfifo((dir / "pipe.log").c_str(), 0600), 0);

    const auto run = test::RunProgramHeadless(
        dir.Path(), "'with space.log' 歩いた道.log ./-dash.log '" + longPath.string() + "' pipe.log /dev/null");
    EXPECT_EQ(run.Status, 1); // the FIFO and the device cannot be opened
    EXPECT_EQ(run.Err,
              "Wayfold: pipe.log: ファイルが開けません。\n"
              "Wayfold: /dev/null: ファイルが開けません。\n");
    for (const std::filesystem::path& path : {dir / "with space.kml", dir / "歩いた道.kml", dir / "-dash.kml",
                                              std::filesystem::path(longPath).replace_extension(".kml")})
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_NE(ReadFile(dir / "歩いた道.kml").find("             歩いた道\r\n"), std::string::npos);
}

} // namespace
} // namespace wayfold
