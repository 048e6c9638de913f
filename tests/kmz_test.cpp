// KMZ archives dropped as their KML would be: the POT of the archive is the
// POT of its root document, and an archive that cannot be read says why and
// keeps what was there.
#include "app/intake.h"
#include "conversion/conversion_host.h"
#include "scripted_app_host.h"
#include "test_support.h"
#include "zip_builder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

namespace wayfold {
namespace {

namespace fs = std::filesystem;
using test::Archive;
using test::ReadFile;
using test::TScriptedAppHost;
using test::TTempDir;
using test::WriteFile;

// The POT that `name` (a .kml or a .kmz written with `content`) converts to,
// and the boxes shown on the way.
struct TConverted {
    // Stays empty when no .pot exists after the run.
    std::string Pot;
    std::vector<std::string> Shown;
    std::vector<std::string> Left; // the folder's files afterwards
};

// Runs one conversion in a folder of its own and returns copies of what it left, since the folder
// and the host are local to the call. An empty `earlier` means that no POT is there beforehand, so
// no overwrite question is to be expected.
TConverted Convert(const std::string& name, const std::string& content, const std::string& earlier = "",
                   bool shiftDatum = false)
{
    TTempDir dir;
    WriteFile(dir / name, content);
    const fs::path pot = fs::path(dir / name).replace_extension(".pot");
    // The earlier POT has to be in place before ConvertFile runs. Where a conversion fails,
    // finding its text again proves that the file was kept.
    if (!earlier.empty())
        WriteFile(pot, earlier);
    TScriptedAppHost host;
    TConversionOptions options;
    options.ShiftTokyoDatum = shiftDatum;
    ConvertFile((dir / name).string(), options, host, test::TestEnvironment());
    TConverted converted;
    if (fs::exists(pot))
        converted.Pot = ReadFile(pot);
    for (const auto& shown : host.Shown)
        converted.Shown.push_back(shown.Text);
    converted.Left = dir.Names();
    return converted;
}

// Read during static initialization, outside any test, and shared by the tests below as the
// document whose POT is known from the plain .kml.
const std::string kDocument = ReadFile(test::CorpusPath("libkml__kml_kmlsamples.kml"));

TEST(Kmz, TheArchiveConvertsAsItsRootDocumentWould)
{
    const TConverted expected = Convert("walk.kml", kDocument);
    // With an empty expected POT the comparisons below would prove nothing, so the test stops
    // here.
    ASSERT_NE(expected.Pot.size(), 0u);
    const std::string png(3000, '\x89');
    // After an entry's name and data come three flags: deflate it, put a data descriptor after it,
    // write ZIP64 sizes. Archive itself takes a comment and a flag for the ZIP64 end record.
    const struct {
        const char* name;
        std::string archive;
    } cases[] = {
        {"as Google Earth saves one",
         Archive({{"doc.kml", kDocument}, {"files/", "", false}, {"files/icon.png", png, false}})},
        {"a folder entry first", Archive({{"files/", "", false}, {"doc.kml", kDocument}})},
        {"stored", Archive({{"doc.kml", kDocument, false}})},
        {"deflated, a data descriptor after it", Archive({{"doc.kml", kDocument, true, true}})},
        {"ZIP64 sizes", Archive({{"doc.kml", kDocument, true, false, true}})},
        {"a ZIP64 end record", Archive({{"files/", "", false}, {"doc.kml", kDocument, true, false, true}}, "", true)},
        {"a comment after the directory", Archive({{"doc.kml", kDocument}}, "made by a tool\r\n")},
        {"the root's document before a folder's",
         Archive({{"files/other.kml", "<coordinates>1,2,3</coordinates>"}, {"Walk.KML", kDocument}})},
        {"a folder's document where the root has none", Archive({{"a.txt", "x"}, {"files/walk.kml", kDocument}})},
    };
    for (const auto& c : cases) {
        // A run that did nothing would leave "earlier" in the POT and fail the comparison.
        const TConverted converted = Convert("walk.kmz", c.archive, "earlier");
        EXPECT_EQ(converted.Pot, expected.Pot) << c.name;
        // The list is compared whole, so a temporary file left beside the POT fails too.
        EXPECT_EQ(converted.Left, (std::vector<std::string>{"walk.kmz", "walk.pot"})) << c.name;
    }
    // The extension in any case.
    EXPECT_EQ(Convert("WALK.KMZ", Archive({{"doc.kml", kDocument}})).Pot, expected.Pot);
}

TEST(Kmz, TheDatumBoxAndTheNoPositionMessageAsForAKml)
{
    const TConverted shifted = Convert("walk.kmz", Archive({{"doc.kml", kDocument}}), "", true);
    ASSERT_FALSE(shifted.Shown.empty());
    // No earlier POT was given, so no overwrite question comes before this message.
    EXPECT_EQ(shifted.Shown.front(), "kmlでは測地系変換しません。");
    // The message only informs: the POT is the same as without the datum option.
    EXPECT_EQ(shifted.Pot, Convert("walk.kml", kDocument).Pot);

    const TConverted empty = Convert("walk.kmz", Archive({{"doc.kml", "<kml><Document/></kml>"}}), "earlier");
    EXPECT_EQ(empty.Pot, "earlier");
    ASSERT_FALSE(empty.Shown.empty()); // after the overwrite question
    EXPECT_EQ(empty.Shown.back(), "緯度・経度のデータが見つかりませんでした。");
}

TEST(Kmz, WhatCannotBeReadSaysWhyAndKeepsTheEarlierPot)
{
    const std::string good = Archive({{"doc.kml", kDocument}});
    std::string damaged = good;
    // A local header takes 30 bytes and the name doc.kml 7, so bytes 200 to 259 lie in the
    // deflated data. The headers and the directory stay whole, and the damage shows only when the
    // entry is taken out.
    for (std::size_t at = 200; at < 260; ++at)
        damaged[at] = static_cast<char>(~damaged[at]);
    // The end record of a zip without a comment takes 22 bytes, so cutting 30 removes it and the
    // tail of the directory. That still has to read as a damaged KMZ, while plain KML text is no
    // zip at all.
    const struct {
        const char* name;
        std::string archive;
        const char* message;
    } cases[] = {
        {"not a zip", kDocument, "KMZ ファイルではありません (zip 形式として読み込めません)。"},
        {"no .kml entry", Archive({{"files/icon.png", "x"}, {"doc.kml.txt", kDocument}}),
         "KMZ の中に .kml ファイルがありません。"},
        {"encrypted", Archive({{"doc.kml", kDocument, true, false, false, 1}}),
         "KMZ の中の .kml ファイルが暗号化されているため読み込めません。"},
        {"method 12", Archive({{"doc.kml", kDocument, true, false, false, 0, 12}}),
         "KMZ の中の .kml ファイルの圧縮方式には対応していません。"},
        {"a CRC-32 mismatch", Archive({{"doc.kml", kDocument, true, false, false, 0, 0xFFFF, 1}}),
         "KMZ ファイルが壊れています。"},
        {"damaged data", damaged, "KMZ ファイルが壊れています。"},
        {"cut short (a download that stopped)", good.substr(0, good.size() - 30), "KMZ ファイルが壊れています。"},
    };
    for (const auto& c : cases) {
        const TConverted converted = Convert("walk.kmz", c.archive, "earlier");
        EXPECT_EQ(converted.Pot, "earlier") << c.name;
        ASSERT_FALSE(converted.Shown.empty()) << c.name;
        // After the overwrite question, the message and then the file's name.
        EXPECT_NE(converted.Shown.back().find(c.message), std::string::npos)
            << c.name << ": " << converted.Shown.back();
        EXPECT_NE(converted.Shown.back().find("walk.kmz"), std::string::npos) << c.name;
        EXPECT_EQ(converted.Left, (std::vector<std::string>{"walk.kmz", "walk.pot"})) << c.name;
    }
}

// An entry that inflates to 1 GB is taken out a block at a time: a stop
// after the first block ends the run at once, and nothing is left behind.
TEST(Kmz, AStopWhileAnEntryInflatesLeavesNothing)
{
    const std::string block(1 << 20, ' ');
    std::string compressed;
    z_stream stream{};
    // Negative window bits give a raw deflate stream without zlib's header and trailer, which is
    // what a zip entry holds.
    deflateInit2(&stream, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(1 << 16, '\0');
    std::uint32_t crc = crc32(0, nullptr, 0);
    for (int i = 0; i < 1024; ++i) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
        stream.avail_in = static_cast<uInt>(block.size());
        // The CRC has to be taken before deflate runs, because deflate advances next_in and counts
        // avail_in down.
        crc = crc32(crc, stream.next_in, stream.avail_in);
        // A full output buffer may mean that more is pending, so deflate is called again until it
        // leaves room.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = static_cast<uInt>(out.size());
            // Only the last of the 1024 blocks finishes the stream; finishing earlier would end
            // the entry there.
            deflate(&stream, i == 1023 ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(out.data(), out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    // The data is deflated already, so the builder must not do it again; method 8 declares it as
    // deflated. The stated size, 1 << 30, is the true one: 1024 blocks of 1 << 20 bytes.
    const std::string archive = Archive(
        {{.Name = "doc.kml", .Data = compressed, .Deflate = false, .Method = 8, .Crc = crc, .SaysSize = 1u << 30}});

    TTempDir dir;
    WriteFile(dir / "bomb.kmz", archive);
    struct TStoppingHost : TScriptedAppHost {
        // Mutable because StopLevel is const, and atomic so that the count holds if more than one
        // thread asks.
        mutable std::atomic<int> asked = 0;
        // The first question is answered with None and each later one with Now, so the run gets
        // under way before it is stopped.
        TStopLevel StopLevel() const override { return ++asked > 1 ? TStopLevel::Now : TStopLevel::None; }
    } host;
    EXPECT_THROW(ConvertFile((dir / "bomb.kmz").string(), TConversionOptions{}, host, test::TestEnvironment()),
                 TConversionStopped);
    // A run that went on inflating after the stop would keep asking, so the small bound shows that
    // it ended promptly.
    EXPECT_LE(host.asked, 3);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"bomb.kmz"}));
}

} // namespace
} // namespace wayfold
