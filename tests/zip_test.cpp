/*
 * Builds zip archives in memory, writes each to a temporary directory and reads it back through
 * ListZipEntries and ExtractZipEntry. The first two tests run tables of archives through Extract,
 * which turns a refusal into a value, so that one loop can check names, data and the kind of
 * refusal. The last two call ExtractZipEntry directly, because they count the bytes handed over
 * before an exception ends the extraction. In all of them the entry extracted is the last one
 * listed.
 */
#include "runtime/read_file.h"
#include "test_support.h"
#include "zip_builder.h"
#include "zip/zip_archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wayfold {
namespace {

using test::Archive;
using test::TTempDir;
using test::WriteFile;

// The archive's entries as listed, and the data of the last one.
struct TExtracted {
    std::vector<std::string> Names;
    std::string Data;
    // Empty when the extraction ran to its end. After a refusal, Names and Data keep whatever was
    // gathered before it.
    std::optional<TZipRefusal::TKind> Refused;
};

// Lists the whole archive and keeps the last entry; `names`, when given, collects each name in the
// order listed. With nothing listed, the result is a default TZipEntry.
TZipEntry LastEntry(TReadFile& file, std::vector<std::string>* names = nullptr)
{
    TZipEntry last;
    ListZipEntries(file,
                   [&](const TZipEntry& entry) {
                       if (names)
                           names->push_back(entry.Name);
                       last = entry;
                       return true;
                   },
                   {});
    return last;
}

// Catches TZipRefusal alone: any other exception leaves the function and fails the test, so a
// system error can't pass for a refusal.
TExtracted Extract(const std::string& archive)
{
    // Declared before the reader, so the reader is destroyed first and the directory after it.
    TTempDir dir;
    WriteFile(dir / "a.kmz", archive);
    TReadFile file(test::Utf8(dir / "a.kmz"));
    TExtracted result;
    try {
        const TZipEntry entry = LastEntry(file, &result.Names);
        // The data comes in blocks, hence the append. The last argument is the stop, left empty
        // here.
        ExtractZipEntry(file, entry, [&](std::string_view block) { result.Data.append(block); }, {});
    } catch (const TZipRefusal& refusal) {
        result.Refused = refusal.Kind;
    }
    return result;
}

// 2000 lines of 16 bytes between a head of 52 and a tail of 57: 32109 bytes, repetitive enough to
// deflate to a small fraction.
const std::string kDocument = [] {
    std::string text = "<kml><Document><Placemark><LineString><coordinates>\n";
    for (int i = 0; i < 2000; ++i)
        text += "  139.1,35.2,10\n";
    return text + "</coordinates></LineString></Placemark></Document></kml>\n";
}();

TEST(ZipArchive, TheArchivesToolsWriteAreListedAndRead)
{
    const std::string png(500, 'x');
    // doc.kml has to come last, since Extract reads the last entry. The icon's bytes differ from
    // the document's, so data taken from the wrong entry would fail the comparison.
    const std::string googleEarth = Archive({{.Name = "files/", .Data = "", .Deflate = false},
                                             {.Name = "files/icon.png", .Data = png, .Deflate = false},
                                             {"doc.kml", kDocument}});
    // Uses ZIP64 twice: in the entry's extra field and in the end record, where the ordinary
    // record holds only 0xFFFF and 0xFFFFFFFF for the directory's count, size and place.
    const std::string zip64 = Archive({{.Name = "doc.kml", .Data = kDocument, .Zip64 = true}}, "c", true);
    // Offsets in an archive count from its own start. Behind a program of 2 + 70000 bytes, each is
    // 70002 short of the place in the file, and the reader has to make up the difference.
    const struct {
        const char* name;
        std::string archive;
        std::vector<std::string> names;
    } cases[] = {
        {"as Google Earth saves one", googleEarth, {"files/", "files/icon.png", "doc.kml"}},
        {"stored", Archive({{.Name = "doc.kml", .Data = kDocument, .Deflate = false}}), {"doc.kml"}},
        {"a data descriptor", Archive({{.Name = "doc.kml", .Data = kDocument, .Descriptor = true}}), {"doc.kml"}},
        {"ZIP64", Archive({{.Name = "doc.kml", .Data = kDocument, .Zip64 = true}}), {"doc.kml"}},
        {"a ZIP64 end record", zip64, {"doc.kml"}},
        {"an archive comment", Archive({{"doc.kml", kDocument}}, std::string(3000, 'c')), {"doc.kml"}},
        // As Python's zipfile, GDAL's /vsizip/ and Info-ZIP's unzip read them.
        {"bytes after the end record (a signature)",
         googleEarth + std::string(4096, '\0') + "signed",
         {"files/", "files/icon.png", "doc.kml"}},
        {"a self-extracting program before it",
         "MZ" + std::string(70000, '\x90') + googleEarth,
         {"files/", "files/icon.png", "doc.kml"}},
        {"a ZIP64 end record after a self-extracting program", "MZ" + std::string(3000, '\x90') + zip64, {"doc.kml"}},
        {"a ZIP64 locator where no field asks for it",
         Archive({{"doc.kml", kDocument}}, "", true, {.Zip64EndAt = std::uint64_t{1} << 63, .Zip64Asked = false}),
         {"doc.kml"}},
    };
    for (const auto& c : cases) {
        const TExtracted extracted = Extract(c.archive);
        EXPECT_FALSE(extracted.Refused) << c.name;
        EXPECT_EQ(extracted.Names, c.names) << c.name;
        // Compared inside EXPECT_TRUE so that a failure prints a byte count, not two documents of
        // 32 KB.
        EXPECT_TRUE(extracted.Data == kDocument) << c.name << ": " << extracted.Data.size() << " bytes";
    }
}

TEST(ZipArchive, WhatItCannotReadIsRefused)
{
    using TKind = TZipRefusal::TKind;
    // Half of it ends within the deflated data, before the directory and the end record. It still
    // begins with a local header, and the kind expected is Damaged, not NotAZip.
    const std::string good = Archive({{"doc.kml", kDocument}});
    // One more than the largest signed 64-bit value, so it turns negative if taken as a signed
    // offset.
    constexpr std::uint64_t far = std::uint64_t{1} << 63;
    // Flags and Method change only what the headers say: the data under "encrypted" and "method
    // 12" is still plain deflate, so the refusal has to come from the headers.
    const struct {
        const char* name;
        std::string archive;
        TKind kind;
    } cases[] = {
        {"not a zip", "<kml></kml>", TKind::NotAZip},
        {"empty", "", TKind::NotAZip},
        {"cut short", good.substr(0, good.size() / 2), TKind::Damaged},
        {"encrypted", Archive({{.Name = "doc.kml", .Data = kDocument, .Flags = 1}}), TKind::Encrypted},
        {"method 12 (bzip2)", Archive({{.Name = "doc.kml", .Data = kDocument, .Method = 12}}), TKind::Method},
        {"a CRC-32 mismatch", Archive({{.Name = "doc.kml", .Data = kDocument, .CrcDelta = 1}}), TKind::Damaged},
        {"stored with a CRC-32 mismatch",
         Archive({{.Name = "doc.kml", .Data = kDocument, .Deflate = false, .CrcDelta = 1}}), TKind::Damaged},
        // Offsets and sizes past the file's end, however far: a damaged
        // archive, never a system error that would end the batch.
        {"a ZIP64 locator at 2^63", Archive({{"doc.kml", kDocument}}, "", true, {.Zip64EndAt = far}), TKind::Damaged},
        {"a ZIP64 locator past the end", Archive({{"doc.kml", kDocument}}, "", true, {.Zip64EndAt = 1 << 20}),
         TKind::Damaged},
        {"a local header at 2^63", Archive({{.Name = "doc.kml", .Data = kDocument, .Zip64 = true, .SaysOffset = far}}),
         TKind::Damaged},
        {"a local header past the end", Archive({{.Name = "doc.kml", .Data = kDocument, .SaysOffset = 1 << 20}}),
         TKind::Damaged},
        {"data past the end", Archive({{.Name = "doc.kml", .Data = kDocument, .Zip64 = true, .SaysStoredSize = far}}),
         TKind::Damaged},
        {"a directory at 2^63", Archive({{"doc.kml", kDocument}}, "", true, {.DirectoryAt = far}), TKind::Damaged},
        {"a directory larger than the file", Archive({{"doc.kml", kDocument}}, "", false, {.DirectorySize = 1 << 30}),
         TKind::Damaged},
        {"a ZIP64 directory of 2^64 - 1 bytes",
         Archive({{"doc.kml", kDocument}}, "", true, {.DirectorySize = ~std::uint64_t{0}}), TKind::Damaged},
        {"a second disk's", Archive({{"doc.kml", kDocument}}, "", false, {.Disk = 1}), TKind::Damaged},
        {"a second disk's ZIP64", Archive({{"doc.kml", kDocument}}, "", true, {.Disk = 1}), TKind::Damaged},
        {"one disk of several", Archive({{"doc.kml", kDocument}, {"a.txt", "x"}}, "", false, {.EntriesHere = 1}),
         TKind::Damaged},
        {"one disk of several, ZIP64", Archive({{"doc.kml", kDocument}, {"a.txt", "x"}}, "", true, {.EntriesHere = 1}),
         TKind::Damaged},
    };
    for (const auto& c : cases) {
        const TExtracted extracted = Extract(c.archive);
        // ASSERT, because the next line dereferences the optional. A case that isn't refused
        // therefore ends the test, and the cases after it don't run.
        ASSERT_TRUE(extracted.Refused) << c.name;
        EXPECT_EQ(*extracted.Refused, c.kind) << c.name;
    }
}

// An entry that says it holds little but inflates to far more is stopped as
// soon as it passes what it says, not once it has filled the disk.
TEST(ZipArchive, AnEntryLargerThanItSaysIsStoppedAtItsSize)
{
    // 52428800 spaces, with 1024 given as their size. The CRC-32 and the stored size are the true
    // ones, so the size is the only lie.
    const std::string archive = Archive({{.Name = "doc.kml", .Data = std::string(50 << 20, ' '), .SaysSize = 1024}});
    TTempDir dir;
    WriteFile(dir / "bomb.kmz", archive);
    TReadFile file(test::Utf8(dir / "bomb.kmz"));
    std::size_t written = 0;
    const TZipEntry entry = LastEntry(file);
    EXPECT_THROW(ExtractZipEntry(file, entry, [&](std::string_view block) { written += block.size(); }, {}),
                 TZipRefusal);
    // Blocks up to the stated 1024 bytes may be handed over before the refusal, but not one byte
    // more.
    EXPECT_LE(written, 1024u);
}

// The stop is asked after every block the entry inflates to, not only after
// every block read: a small block of input can inflate to a thousand times it.
TEST(ZipArchive, TheStopIsAskedAfterEveryBlockInflated)
{
    TTempDir dir;
    // 16777216 spaces deflate to roughly 16 KB, since deflate reaches about 1000 to 1. Few reads
    // of input cover the whole entry.
    WriteFile(dir / "spaces.kmz", Archive({{"doc.kml", std::string(16 << 20, ' ')}}));
    TReadFile file(test::Utf8(dir / "spaces.kmz"));
    const TZipEntry entry = LastEntry(file);
    // Unrelated to TZipRefusal, so the test also shows that the stop's own exception comes through
    // unchanged.
    struct TStopped {};
    std::size_t written = 0;
    EXPECT_THROW(ExtractZipEntry(
                     file, entry, [&](std::string_view block) { written += block.size(); }, [] { throw TStopped{}; }),
                 TStopped);
    // The stop throws the first time it is asked; a count of zero would mean it was asked before
    // any block was handed over.
    EXPECT_GT(written, 0u);
    // 262144 bytes, a 64th of the entry: room for a generous block, yet far below what a stop
    // asked only between reads could let through.
    EXPECT_LE(written, 1u << 18);
}

} // namespace
} // namespace wayfold
