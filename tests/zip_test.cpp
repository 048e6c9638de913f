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

struct TExtracted {
    std::string Name;
    std::string Data;
    std::optional<TZipRefusal::TKind> Refused;
};

TExtracted Extract(const std::string& archive)
{
    TTempDir dir;
    WriteFile(dir / "a.kmz", archive);
    TReadFile file(test::Utf8(dir / "a.kmz"));
    TExtracted result;
    try {
        const TZipEntry entry = FindRootDocument(file, {});
        result.Name = entry.Name;
        ExtractZipEntry(file, entry, [&](std::string_view block) { result.Data.append(block); }, {});
    } catch (const TZipRefusal& refusal) {
        result.Refused = refusal.Kind;
    }
    return result;
}

const std::string kDocument = [] {
    std::string text = "<kml><Document><Placemark><LineString><coordinates>\n";
    for (int i = 0; i < 2000; ++i)
        text += "  139.1,35.2,10\n";
    return text + "</coordinates></LineString></Placemark></Document></kml>\n";
}();

TEST(ZipArchive, TheRootDocumentOfTheArchivesToolsWrite)
{
    const struct {
        const char* name;
        std::string archive;
        const char* root;
    } cases[] = {
        {"as Google Earth saves one",
         Archive({{.Name = "files/", .Deflate = false},
                  {"doc.kml", kDocument},
                  {.Name = "files/icon.png", .Data = std::string(500, 'x'), .Deflate = false}}),
         "doc.kml"},
        {"stored", Archive({{.Name = "doc.kml", .Data = kDocument, .Deflate = false}}), "doc.kml"},
        {"a data descriptor", Archive({{.Name = "doc.kml", .Data = kDocument, .Descriptor = true}}), "doc.kml"},
        {"ZIP64", Archive({{.Name = "doc.kml", .Data = kDocument, .Zip64 = true}}), "doc.kml"},
        {"a ZIP64 end record", Archive({{.Name = "doc.kml", .Data = kDocument, .Zip64 = true}}, "c", true), "doc.kml"},
        {"an archive comment", Archive({{"doc.kml", kDocument}}, std::string(3000, 'c')), "doc.kml"},
        {"the root's before a folder's", Archive({{"files/other.kml", "<kml/>"}, {"Track.KML", kDocument}}),
         "Track.KML"},
        {"a folder's where the root has none", Archive({{"a.txt", "x"}, {"files/walk.kml", kDocument}}),
         "files/walk.kml"},
    };
    for (const auto& c : cases) {
        const TExtracted extracted = Extract(c.archive);
        EXPECT_FALSE(extracted.Refused) << c.name;
        EXPECT_EQ(extracted.Name, c.root) << c.name;
        EXPECT_EQ(extracted.Data, kDocument) << c.name;
    }
}

TEST(ZipArchive, WhatItCannotReadIsRefused)
{
    using TKind = TZipRefusal::TKind;
    const std::string good = Archive({{"doc.kml", kDocument}});
    const struct {
        const char* name;
        std::string archive;
        TKind kind;
    } cases[] = {
        {"not a zip", "<kml></kml>", TKind::NotAZip},
        {"empty", "", TKind::NotAZip},
        {"cut short", good.substr(0, good.size() / 2), TKind::Damaged},
        {"no .kml entry", Archive({{"a.txt", "x"}, {"kml", "y"}}), TKind::NoDocument},
        {"encrypted", Archive({{.Name = "doc.kml", .Data = kDocument, .Flags = 1}}), TKind::Encrypted},
        {"method 12 (bzip2)", Archive({{.Name = "doc.kml", .Data = kDocument, .Method = 12}}), TKind::Method},
        {"a CRC-32 mismatch", Archive({{.Name = "doc.kml", .Data = kDocument, .CrcDelta = 1}}), TKind::Damaged},
        {"stored with a CRC-32 mismatch",
         Archive({{.Name = "doc.kml", .Data = kDocument, .Deflate = false, .CrcDelta = 1}}), TKind::Damaged},
    };
    for (const auto& c : cases) {
        const TExtracted extracted = Extract(c.archive);
        ASSERT_TRUE(extracted.Refused) << c.name;
        EXPECT_EQ(*extracted.Refused, c.kind) << c.name;
    }
}

// An entry that says it holds little but inflates to far more is stopped as
// soon as it passes what it says, not once it has filled the disk.
TEST(ZipArchive, AnEntryLargerThanItSaysIsStoppedAtItsSize)
{
    const std::string archive = Archive({{.Name = "doc.kml", .Data = std::string(50 << 20, ' '), .SaysSize = 1024}});
    TTempDir dir;
    WriteFile(dir / "bomb.kmz", archive);
    TReadFile file(test::Utf8(dir / "bomb.kmz"));
    std::size_t written = 0;
    const TZipEntry entry = FindRootDocument(file, {});
    EXPECT_THROW(ExtractZipEntry(file, entry, [&](std::string_view block) { written += block.size(); }, {}),
                 TZipRefusal);
    EXPECT_LE(written, 1024u);
}

// The stop is asked after every block the entry inflates to, not only after
// every block read: a small block of input can inflate to a thousand times it.
TEST(ZipArchive, TheStopIsAskedAfterEveryBlockInflated)
{
    TTempDir dir;
    WriteFile(dir / "spaces.kmz", Archive({{"doc.kml", std::string(16 << 20, ' ')}}));
    TReadFile file(test::Utf8(dir / "spaces.kmz"));
    const TZipEntry entry = FindRootDocument(file, {});
    struct TStopped {};
    std::size_t written = 0;
    EXPECT_THROW(ExtractZipEntry(
                     file, entry, [&](std::string_view block) { written += block.size(); }, [] { throw TStopped{}; }),
                 TStopped);
    EXPECT_GT(written, 0u);
    EXPECT_LE(written, 1u << 18);
}

} // namespace
} // namespace wayfold
