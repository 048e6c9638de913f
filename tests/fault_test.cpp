// Files that fail under the conversions: a read-only folder or file, a disk
// that runs full, an input that vanishes, a folder that moves away. Each ends
// in the input/output error naming the file, leaves no temporary file, and
// keeps every file that existed before byte for byte.
#include "app/intake.h"
#include "kml2pot/conversion_run.h"
#include "runtime/errors.h"
#include "runtime/output_file.h"
#include "scripted_app_host.h"
#include "test_support.h"
#include "test_support_posix.h"
#include "track2kml/conversion_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wayfold {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TScriptedAppHost;
using test::TTempDir;
using test::WriteFile;

using TSnapshot = std::map<std::string, std::string>;

TSnapshot Snapshot(const fs::path& folder)
{
    TSnapshot files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadFile(entry.path());
    return files;
}

std::string Fixes(int count)
{
    std::string log;
    for (int i = 0; i < count; ++i)
        log += "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    return log;
}

std::string Tuples(int count)
{
    std::string kml = "<coordinates>\r\n";
    for (int i = 0; i < count; ++i)
        kml += "  139.12345678,35.12345678,1234.5\r\n";
    return kml + "</coordinates>\r\n";
}

// A disk that holds `room` more bytes of the document, then reports itself full.
auto DiskWithRoom(std::size_t room)
{
    return [room](const void* data, std::size_t size, const TOutputFile::TWriteStep& system) mutable -> long {
        if (size > room) {
            errno = ENOSPC;
            return -1;
        }
        room -= size;
        return system(data, size);
    };
}

struct TDirection {
    const char* input;
    const char* output;
    std::string content;
    const TFormat* format;
};

std::vector<TDirection> BothDirections(int size)
{
    return {{"walk.nmea", "walk.kml", Fixes(size), &kTrackLogToKml},
            {"route.kml", "route.pot", Tuples(size), &kKmlToPot}};
}

// Root may write a folder whose mode bits say read-only, so the read-only
// folder is a read-only mount there.
TEST(Faults, ReadOnlyOutputFolder)
{
    for (const auto& direction : BothDirections(10)) {
        TTempDir dir;
        const fs::path folder = dir / "tracks";
        std::optional<test::TReadOnlyMount> mount;
        if (::geteuid() == 0) {
            mount.emplace(folder);
            if (!mount->Mounted())
                GTEST_SKIP() << mount->Why();
        } else {
            fs::create_directories(folder);
        }
        WriteFile(folder / direction.input, direction.content);
        const TSnapshot before = Snapshot(folder);
        if (mount) {
            if (!mount->MakeReadOnly())
                GTEST_SKIP() << mount->Why();
        } else {
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        }
        TScriptedAppHost host;
        test::ExpectError<InOutError>(
            [&] {
                ConvertAs(*direction.format, (folder / direction.input).string(), {}, host, test::TestEnvironment());
            },
            direction.output);
        std::error_code ignored;
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
        EXPECT_EQ(Snapshot(folder), before) << direction.input;
    }
}

// Used to refuse from the mode bits a folder that the system lets root write.
TEST(Faults, FolderWritableDespiteItsModeBitsIsWritten)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may write a folder whose mode bits say read-only";
    for (const auto& direction : BothDirections(10)) {
        TTempDir dir;
        WriteFile(dir / direction.input, direction.content);
        fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
        TScriptedAppHost host;
        EXPECT_EQ(ConvertAs(*direction.format, (dir / direction.input).string(), {}, host, test::TestEnvironment()),
                  TConversionOutcome::Converted);
        EXPECT_TRUE(fs::is_regular_file(dir / direction.output)) << direction.input;
        EXPECT_EQ(dir.Names().size(), 2u) << "a temporary file was left";
    }
}

// A folder at the output path used to get the overwrite question.
TEST(Faults, FolderAtTheOutputPath)
{
    for (const auto& direction : BothDirections(10)) {
        TTempDir dir;
        WriteFile(dir / direction.input, direction.content);
        fs::create_directories(dir / direction.output / "inside");
        TScriptedAppHost host;
        test::ExpectError<InOutError>(
            [&] { ConvertAs(*direction.format, (dir / direction.input).string(), {}, host, test::TestEnvironment()); },
            direction.output);
        EXPECT_TRUE(host.Shown.empty()) << direction.input << ": " << host.Shown[0].Text;
        EXPECT_TRUE(fs::is_directory(dir / direction.output / "inside"));
        EXPECT_EQ(dir.Names().size(), 2u);
    }
}

// Where /proc is missing, the unnamed file cannot be linked into its folder:
// every write used to fail with "を置き換えられません".
TEST(Faults, NamingTheUnnamedFileFailsAndTheNamedFallbackIsUsed)
{
    for (const auto& direction : BothDirections(20000)) {
        TTempDir dir;
        WriteFile(dir / direction.input, direction.content);
        TEnvironment environment = test::TestEnvironment();
        int links = 0;
        environment.Output.Link = [&](const TOutputFile::TStep&) {
            ++links;
            errno = ENOENT;
            return false;
        };
        TScriptedAppHost host;
        EXPECT_EQ(ConvertAs(*direction.format, (dir / direction.input).string(), {}, host, environment),
                  TConversionOutcome::Converted);

        // The same document as without the fault.
        TTempDir plain;
        WriteFile(plain / direction.input, direction.content);
        ConvertAs(*direction.format, (plain / direction.input).string(), {}, host, test::TestEnvironment());
        EXPECT_EQ(ReadFile(dir / direction.output), ReadFile(plain / direction.output)) << direction.input;
        EXPECT_EQ(dir.Names(), plain.Names()) << "a temporary file was left";
        EXPECT_GE(links, 1) << "the unnamed file was not used";

        // The fallback's own failure leaves the earlier file and no temporary one.
        WriteFile(dir / direction.output, "earlier");
        environment.Output.Write = DiskWithRoom(50000);
        const TSnapshot before = Snapshot(dir.Path());
        test::ExpectError<InOutError>(
            [&] { ConvertAs(*direction.format, (dir / direction.input).string(), {}, host, environment); },
            direction.output);
        EXPECT_EQ(Snapshot(dir.Path()), before) << direction.input;
    }
}

// The data must be on the disk before the new file takes the old one's place,
// and the folder's entry after it; a failed flush keeps the earlier file.
TEST(Faults, ReplacedFileIsFlushedBeforeAndItsFolderAfterTheRename)
{
    for (const auto& direction : BothDirections(10)) {
        TTempDir dir;
        WriteFile(dir / direction.input, direction.content);
        WriteFile(dir / direction.output, "earlier");
        TEnvironment environment = test::TestEnvironment();
        std::vector<std::string> atPathWhenFlushed;
        environment.Output.Sync = [&](TOutputFile::TSyncTarget, const TOutputFile::TStep& system) {
            atPathWhenFlushed.push_back(ReadFile(dir / direction.output).substr(0, 7));
            return system();
        };
        TScriptedAppHost host;
        EXPECT_EQ(ConvertAs(*direction.format, (dir / direction.input).string(), {}, host, environment),
                  TConversionOutcome::Converted);
        ASSERT_EQ(atPathWhenFlushed.size(), 2u) << direction.input;
        EXPECT_EQ(atPathWhenFlushed[0], "earlier") << "the file's data after the rename";
        EXPECT_NE(atPathWhenFlushed[1], "earlier") << "the folder before the rename";

        WriteFile(dir / direction.output, "earlier");
        const TSnapshot before = Snapshot(dir.Path());
        environment.Output.Sync = [](TOutputFile::TSyncTarget, const TOutputFile::TStep&) {
            errno = EIO;
            return false;
        };
        test::ExpectError<InOutError>(
            [&] { ConvertAs(*direction.format, (dir / direction.input).string(), {}, host, environment); },
            direction.output);
        EXPECT_EQ(Snapshot(dir.Path()), before) << direction.input;
    }
}

// Linux reports a failed write-back to one flush only. The first flush
// behind the writing of a large output fails, later ones succeed: the
// failure is kept, the commit fails, and the earlier output stays.
TEST(Faults, AFailedFlushBehindTheWritingFailsTheCommit)
{
    TTempDir dir;
    WriteFile(dir / "big.kml", "earlier");
    const TSnapshot before = Snapshot(dir.Path());
    TOutputFile::TSeams seams;
    std::atomic<int> behind{0};
    seams.Sync = [&](TOutputFile::TSyncTarget target, const TOutputFile::TStep& system) {
        if (target == TOutputFile::TSyncTarget::DataBehind && ++behind == 1) {
            errno = EIO;
            return false;
        }
        return system();
    };
    test::ExpectError<InOutError>(
        [&] {
            TOutputFile output((dir / "big.kml").string(), seams);
            const std::string line(1000, 'x');
            for (int k = 0; k < 60'000; ++k) // 60 MB: flushes behind at 16, 32 and 48 MB
                output.WriteLine(line);
            output.Commit();
        },
        "big.kml");
    EXPECT_GE(behind, 2) << "the output was too small for the flushes behind the writing";
    EXPECT_EQ(Snapshot(dir.Path()), before);
}

TEST(Faults, ReadOnlyExistingOutput)
{
    for (const auto& direction : BothDirections(10)) {
        TTempDir dir;
        WriteFile(dir / direction.input, direction.content);
        WriteFile(dir / direction.output, "earlier");
        fs::permissions(dir / direction.output, fs::perms::owner_read);
        const TSnapshot before = Snapshot(dir.Path());
        TScriptedAppHost host;
        test::ExpectError<InOutError>(
            [&] { ConvertAs(*direction.format, (dir / direction.input).string(), {}, host, test::TestEnvironment()); },
            direction.output);
        EXPECT_EQ(Snapshot(dir.Path()), before) << direction.input;
    }
}

TEST(Faults, DiskFullDuringTheWrite)
{
    for (const auto& direction : BothDirections(20000)) {
        TTempDir dir;
        WriteFile(dir / direction.input, direction.content);
        WriteFile(dir / direction.output, "earlier");
        const TSnapshot before = Snapshot(dir.Path());
        TEnvironment environment = test::TestEnvironment();
        environment.Output.Write = DiskWithRoom(100000);
        TScriptedAppHost host;
        test::ExpectError<InOutError>(
            [&] { ConvertAs(*direction.format, (dir / direction.input).string(), {}, host, environment); },
            direction.output);
        EXPECT_EQ(Snapshot(dir.Path()), before) << direction.input;
    }
}

// The disk fills while a block is written behind the conversion: the same
// error, raised on the conversion's side, and nothing left.
TEST(Faults, DiskFullWhileABlockIsWrittenBehind)
{
    for (const auto& direction : BothDirections(150'000)) { // documents of 6 and 13 MB
        TTempDir dir;
        WriteFile(dir / direction.input, direction.content);
        WriteFile(dir / direction.output, "earlier");
        const TSnapshot before = Snapshot(dir.Path());
        TEnvironment environment = test::TestEnvironment();
        environment.Output.Write = DiskWithRoom(2'500'000);
        TScriptedAppHost host;
        test::ExpectError<InOutError>(
            [&] { ConvertAs(*direction.format, (dir / direction.input).string(), {}, host, environment); },
            direction.output);
        EXPECT_EQ(Snapshot(dir.Path()), before) << direction.input;
    }
}

TEST(Faults, FullTmpfs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    // Inputs of about 40 kB whose documents outgrow the 96 kB disk.
    const TDirection directions[] = {BothDirections(600)[0], BothDirections(1200)[1]};
    for (const auto& direction : directions) {
        TTempDir dir;
        fs::create_directories(dir / "disk");
        if (::mount("tmpfs", (dir / "disk").c_str(), "tmpfs", 0, "size=96k") != 0)
            GTEST_SKIP() << "mount refused: " << std::strerror(errno);
        WriteFile(dir / "disk" / direction.input, direction.content);
        WriteFile(dir / "disk" / direction.output, "earlier");
        const TSnapshot before = Snapshot(dir / "disk");
        TScriptedAppHost host;
        const TConversionOptions points{false, TDisplayForm::Point, true}; // the document outgrows the disk
        test::ExpectError<InOutError>(
            [&] {
                ConvertAs(*direction.format, (dir / "disk" / direction.input).string(), points, host,
                          test::TestEnvironment());
            },
            direction.output);
        EXPECT_EQ(Snapshot(dir / "disk"), before) << direction.input;
        ::umount((dir / "disk").c_str());
    }
}

// The input is opened before the overwrite question and held: one deleted,
// or replaced by a FIFO, while the question waits is still the file asked
// about, and it is converted (it used to be opened again by its path: a read
// error that ended the batch, or a FIFO that held the run for ever).
TEST(Faults, InputGoneWhileTheQuestionWaits)
{
    for (const bool fifo : {false, true}) {
        for (const auto& direction : BothDirections(10)) {
            TTempDir dir;
            WriteFile(dir / direction.input, direction.content);
            WriteFile(dir / direction.output, "earlier");
            struct TRemovingHost : TScriptedAppHost {
                fs::path victim;
                bool fifo;
                bool ConfirmOkCancel(std::string_view caption, std::string_view text) override
                {
                    fs::remove(victim);
                    if (fifo)
                        ::mkfifo(victim.c_str(), 0600);
                    return TScriptedAppHost::ConfirmOkCancel(caption, text);
                }
            } host;
            host.victim = dir / direction.input;
            host.fifo = fifo;
            EXPECT_EQ(
                ConvertFile((dir / direction.input).string(), TConversionOptions{}, host, test::TestEnvironment()),
                TConversionOutcome::Converted)
                << direction.input;
            EXPECT_NE(ReadFile(dir / direction.output), "earlier") << direction.input;
        }
    }
}

TEST(Faults, OutputFolderMovedAwayPartWay)
{
    for (const auto& direction : BothDirections(20000)) {
        TTempDir dir;
        fs::create_directories(dir / "tracks");
        WriteFile(dir / "tracks" / direction.input, direction.content);
        WriteFile(dir / "tracks" / direction.output, "earlier");
        const TSnapshot before = Snapshot(dir / "tracks");
        TEnvironment environment = test::TestEnvironment();
        bool moved = false;
        environment.Output.Write = [&](const void* data, std::size_t size, const TOutputFile::TWriteStep& system) {
            if (!moved) {
                fs::rename(dir / "tracks", dir / "moved");
                moved = true;
            }
            return system(data, size);
        };
        TScriptedAppHost host;
        test::ExpectError<InOutError>(
            [&] { ConvertAs(*direction.format, (dir / "tracks" / direction.input).string(), {}, host, environment); },
            direction.output);
        EXPECT_TRUE(moved);
        EXPECT_EQ(Snapshot(dir / "moved"), before) << direction.input;
    }
}

} // namespace
} // namespace wayfold
