#include "runtime/read_file.h"
#include "test_support.h"
#include "zip/zip_archive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace wayfold {
namespace {

using test::TTempDir;
using test::WriteFile;

// An entry as a test writes it into an archive.
struct TTestEntry {
    std::string Name;
    std::string Data;
    bool Deflate = true;
    bool Descriptor = false; // sizes and CRC-32 after the data, zeros in the local header
    bool Zip64 = false;      // sizes and offset in the ZIP64 extra field of the directory
    std::uint16_t Flags = 0;
    std::uint16_t Method = 0xFFFF; // 0xFFFF: as Deflate says
    std::int64_t CrcDelta = 0;
};

void Put16(std::string& out, std::uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
}
void Put32(std::string& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}
void Put64(std::string& out, std::uint64_t value)
{
    Put32(out, static_cast<std::uint32_t>(value));
    Put32(out, static_cast<std::uint32_t>(value >> 32));
}

std::string RawDeflate(const std::string& data)
{
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// An archive of `entries`, then `comment`, as zip tools write them.
std::string Archive(const std::vector<TTestEntry>& entries, const std::string& comment = "")
{
    std::string out, directory;
    for (const TTestEntry& entry : entries) {
        const std::string stored = entry.Deflate ? RawDeflate(entry.Data) : entry.Data;
        const std::uint16_t method = entry.Method != 0xFFFF ? entry.Method : (entry.Deflate ? 8 : 0);
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(entry.Data.data()), static_cast<uInt>(entry.Data.size()))
            + entry.CrcDelta);
        const std::uint16_t flags = entry.Flags | (entry.Descriptor ? 8 : 0);
        const std::uint64_t offset = out.size();
        Put32(out, 0x04034b50);
        Put16(out, 20);
        Put16(out, flags);
        Put16(out, method);
        Put32(out, 0);
        Put32(out, entry.Descriptor ? 0 : crc);
        Put32(out, entry.Descriptor ? 0 : static_cast<std::uint32_t>(stored.size()));
        Put32(out, entry.Descriptor ? 0 : static_cast<std::uint32_t>(entry.Data.size()));
        Put16(out, static_cast<std::uint32_t>(entry.Name.size()));
        Put16(out, 0);
        out += entry.Name;
        out += stored;
        if (entry.Descriptor) {
            Put32(out, 0x08074b50);
            Put32(out, crc);
            Put32(out, static_cast<std::uint32_t>(stored.size()));
            Put32(out, static_cast<std::uint32_t>(entry.Data.size()));
        }
        std::string extra;
        if (entry.Zip64) {
            Put16(extra, 1);
            Put16(extra, 24);
            Put64(extra, entry.Data.size());
            Put64(extra, stored.size());
            Put64(extra, offset);
        }
        Put32(directory, 0x02014b50);
        Put16(directory, 45);
        Put16(directory, 20);
        Put16(directory, flags);
        Put16(directory, method);
        Put32(directory, 0);
        Put32(directory, crc);
        Put32(directory, entry.Zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(stored.size()));
        Put32(directory, entry.Zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(entry.Data.size()));
        Put16(directory, static_cast<std::uint32_t>(entry.Name.size()));
        Put16(directory, static_cast<std::uint32_t>(extra.size()));
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, entry.Zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(offset));
        directory += entry.Name;
        directory += extra;
    }
    const std::uint64_t directoryOffset = out.size();
    out += directory;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<std::uint32_t>(entries.size()));
    Put16(out, static_cast<std::uint32_t>(entries.size()));
    Put32(out, static_cast<std::uint32_t>(directory.size()));
    Put32(out, static_cast<std::uint32_t>(directoryOffset));
    Put16(out, static_cast<std::uint32_t>(comment.size()));
    out += comment;
    return out;
}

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
         Archive({{"files/", "", false}, {"doc.kml", kDocument}, {"files/icon.png", std::string(500, 'x'), false}}),
         "doc.kml"},
        {"stored", Archive({{"doc.kml", kDocument, false}}), "doc.kml"},
        {"a data descriptor", Archive({{"doc.kml", kDocument, true, true}}), "doc.kml"},
        {"ZIP64", Archive({{"doc.kml", kDocument, true, false, true}}), "doc.kml"},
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
        {"cut short", good.substr(0, good.size() / 2), TKind::NotAZip},
        {"no .kml entry", Archive({{"a.txt", "x"}, {"kml", "y"}}), TKind::NoDocument},
        {"encrypted", Archive({{"doc.kml", kDocument, true, false, false, 1}}), TKind::Encrypted},
        {"method 12 (bzip2)", Archive({{"doc.kml", kDocument, true, false, false, 0, 12}}), TKind::Method},
        {"a CRC-32 mismatch", Archive({{"doc.kml", kDocument, true, false, false, 0, 0xFFFF, 1}}), TKind::Damaged},
        {"stored with a CRC-32 mismatch", Archive({{"doc.kml", kDocument, false, false, false, 0, 0xFFFF, 1}}),
         TKind::Damaged},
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
    std::string archive = Archive({{"doc.kml", std::string(50 << 20, ' ')}});
    // The directory's size field of the one entry: 1 KiB.
    const std::size_t directory = archive.rfind(std::string("PK\x01\x02", 4));
    archive[directory + 24] = 0;
    archive[directory + 25] = 4;
    archive[directory + 26] = 0;
    archive[directory + 27] = 0;
    TTempDir dir;
    WriteFile(dir / "bomb.kmz", archive);
    TReadFile file(test::Utf8(dir / "bomb.kmz"));
    std::size_t written = 0;
    const TZipEntry entry = FindRootDocument(file, {});
    EXPECT_THROW(ExtractZipEntry(file, entry, [&](std::string_view block) { written += block.size(); }, {}),
                 TZipRefusal);
    EXPECT_LE(written, 1024u);
}

} // namespace
} // namespace wayfold
