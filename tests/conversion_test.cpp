#include "conversion/file_code_page.h"
#include "conversion/xml_encoding.h"
#include "runtime/errors.h"
#include "runtime/text_reader.h"
#include "scripted_host.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace wayfold {
namespace {

using test::TScriptedHost;
using test::TTempDir;
using test::WriteFile;

// "é" in UTF-8, and in CP932 the two half-width katakana "ﾃｩ": a Shift-JIS
// line can be valid UTF-8 without being meant so.
constexpr std::string_view kBothWays = "\xC3\xA9";
// "東京" in CP932: never valid UTF-8.
constexpr std::string_view kShiftJis = "\x93\x8C\x8B\x9E";

TEnvironment EnvironmentOfSystem(const char* charset)
{
    TEnvironment environment = test::TestEnvironment();
    ChooseFileCodePages(environment, TCodePage::Named(charset));
    return environment;
}

// Every line of `lines`; a line that begins with "!" raises a conversion
// error naming its text, as a bad number does.
std::vector<std::string> ReadAll(TDecodedLines& lines, int& readings)
{
    ++readings;
    std::vector<std::string> texts;
    TPaddedView line;
    while (lines.Next(line)) {
        if (line.starts_with("!"))
            throw ConversionError(std::string(line));
        texts.emplace_back(line);
    }
    return texts;
}

TEST(FileCodePage, AFileIsReadInOneCodePageAndReadAgainOnlyWhenItWasGuessedWrong)
{
    const std::string both(kBothWays), sjis(kShiftJis);
    const struct {
        const char* name;
        const char* system;
        std::string content;
        bool utf8;    // the file's code page
        int readings; // one, or two when lines were decoded as UTF-8 too early
    } cases[] = {
        {"ASCII", "CP932", "$GPGGA,1\r\nabc\r\n", true, 1},
        {"UTF-8", "CP932", "a" + both + "\r\n" + both + "\r\n", true, 1},
        {"Shift-JIS from its first line outside ASCII", "CP932", "a\r\n" + sjis + "\r\n" + both + "\r\n", false, 1},
        {"Shift-JIS shown only by a later line", "CP932", both + "\r\n" + sjis + "\r\n", false, 2},
        {"the same under a UTF-8 system", "UTF-8", both + "\r\n" + sjis + "\r\n", false, 2},
        {"a Latin-1 system's own page for the rest", "CP1252", both + "\r\n" + sjis + "\r\n", false, 2},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        TTempDir dir;
        WriteFile(dir / "log.txt", row.content);
        TEnvironment environment = EnvironmentOfSystem(row.system);
        auto now = std::make_shared<std::chrono::steady_clock::time_point>();
        environment.Clock = [now] { return *now += std::chrono::milliseconds(150); }; // every block told
        TTextReader input(test::Utf8(dir / "log.txt"));
        struct THost : TScriptedHost {
            std::uint64_t Total = 0;
            void ReportProgress(const TProgress& progress) override { Total = progress.Total; }
        } host;
        int readings = 0;
        std::vector<std::string> lines;
        bool utf8 = false;
        {
            TProgressMeter progress(host, input, 1, environment);
            utf8 = ReadInFileCodePage(input, environment, progress, [&](TDecodedLines& decoded) {
                       lines = ReadAll(decoded, readings);
                   }).IsUtf8();
            progress.Finish();
        }
        EXPECT_EQ(utf8, row.utf8);
        EXPECT_EQ(readings, row.readings);
        // A second reading counts in the progress (the hint stood still through it).
        EXPECT_EQ(host.Total, row.content.size() * static_cast<std::size_t>(row.readings));
        // Every line as the file's code page reads it, the early ones too.
        const TCodePage& page = row.utf8 ? TCodePage::Utf8() : environment.FallbackCodePage;
        std::string scratch;
        EXPECT_EQ(lines.front(), page.Decode(row.content.substr(0, row.content.find('\r')), scratch));
    }
}

// A decoded line is followed by bytes that may be read, as a reader's own
// line is: a scanner looks ahead there whichever code page the file is in.
TEST(FileCodePage, DecodedLinesCanBeReadPast)
{
    TTempDir dir;
    WriteFile(dir / "log.txt", "12.5\r\n" + std::string(kShiftJis) + ",35.5\r\n" + std::string(kShiftJis));
    const TCodePage cp932 = TCodePage::Named("CP932");
    TTextReader input(test::Utf8(dir / "log.txt"));
    TFileCodePage page = TFileCodePage::Fixed(cp932);
    TDecodedLines lines(input, page);
    const struct {
        std::string_view text;
        bool ascii;
    } expected[] = {{"12.5", true}, {"東京,35.5", false}, {"東京", false}};
    for (const auto& row : expected) {
        TPaddedView line;
        ASSERT_TRUE(lines.Next(line));
        EXPECT_EQ(line, row.text);
        EXPECT_EQ(lines.LineIsAscii(), row.ascii) << row.text;
        char past[kReadablePast];
        std::memcpy(past, line.data() + line.size(), sizeof past); // the sanitized build checks the read
    }
    TPaddedView line;
    EXPECT_FALSE(lines.Next(line));
}

// An error raised while the choice was open names text that may be decoded
// in the wrong code page: the rest of the file settles it before it is shown.
TEST(FileCodePage, AnErrorIsShownInTheFilesCodePage)
{
    const TEnvironment environment = EnvironmentOfSystem("CP932");
    const std::string both(kBothWays), sjis(kShiftJis);
    const struct {
        std::string content;
        std::string message;
        int readings;
    } cases[] = {
        {"!" + both + "\r\nmore\r\n" + sjis + "\r\n", "!ﾃｩ", 2},
        {"!" + both + "\r\nmore\r\n", "!é", 1},
        {sjis + "\r\n!" + both + "\r\n", "!ﾃｩ", 1},
    };
    for (const auto& row : cases) {
        TTempDir dir;
        WriteFile(dir / "log.txt", row.content);
        TTextReader input(test::Utf8(dir / "log.txt"));
        TScriptedHost host;
        TProgressMeter progress(host, input, 1, environment);
        int readings = 0;
        try {
            ReadInFileCodePage(input, environment, progress, [&](TDecodedLines& lines) { ReadAll(lines, readings); });
            ADD_FAILURE() << "no error";
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.what(), row.message);
        }
        EXPECT_EQ(readings, row.readings) << row.message;
    }
}

// The encoding a document's first bytes declare, and that the code page it
// names reads its text: each spelling that iconv, Windows and Java programs
// write for the code pages the program reads, from the one table of names.
TEST(XmlEncoding, TheDeclaredEncodingAndItsNames)
{
    using TKind = TXmlEncoding::TKind;
    using namespace std::string_literals;
    const auto declaring = [](std::string_view name) {
        return "<?xml version=\"1.0\" encoding=\"" + std::string(name) + "\"?>\n<gpx>";
    };
    const struct {
        const char* name;
        std::string head;
        TKind kind;
        std::string_view charset = {}; // a code page's name, or an unknown one as declared
        std::string_view bytes = {};   // a character in that code page
        std::string_view utf8 = {};    // and its UTF-8
        bool bigEndian = false;
    } cases[] = {
        {"no declaration", "<gpx version=\"1.1\">", TKind::Undeclared},
        {"a declaration without an encoding", "<?xml version=\"1.0\"?><gpx>", TKind::Undeclared},
        {"UTF-8", declaring("UTF-8"), TKind::Undeclared},
        {"US-ASCII", declaring("US-ASCII"), TKind::Undeclared},
        {"Shift_JIS", declaring("Shift_JIS"), TKind::CodePage, "CP932", "\x93\x8C", "東"},
        {"MS932 (Java)", declaring("MS932"), TKind::CodePage, "CP932", "\x93\x8C", "東"},
        {"IBM-943 (AIX)", declaring("IBM-943"), TKind::CodePage, "CP932", "\x93\x8C", "東"},
        {"Windows-31J", declaring("Windows-31J"), TKind::CodePage, "CP932", "\x93\x8C", "東"},
        {"x-sjis", declaring("x-sjis"), TKind::CodePage, "CP932", "\x93\x8C", "東"},
        {"EUC_JP (Java)", declaring("EUC_JP"), TKind::CodePage, "EUC-JP", "\xC5\xEC", "東"},
        {"eucJP", declaring("eucJP"), TKind::CodePage, "EUC-JP", "\xC5\xEC", "東"},
        {"ISO8859_1 (Java)", declaring("ISO8859_1"), TKind::CodePage, "ISO-8859-1", "\xE9", "é"},
        {"latin1", declaring("latin1"), TKind::CodePage, "ISO-8859-1", "\xE9", "é"},
        {"iso-8859-1 in single quotes, blanks by the '='", "<?xml version='1.0' encoding = 'iso-8859-1'?>",
         TKind::CodePage, "ISO-8859-1", "\xE9", "é"},
        {"ISO-8859-15", declaring("ISO-8859-15"), TKind::CodePage, "ISO-8859-15", "\xA4", "€"},
        {"latin9", declaring("latin9"), TKind::CodePage, "ISO-8859-15", "\xA4", "€"},
        {"windows-1252", declaring("windows-1252"), TKind::CodePage, "CP1252", "\x80", "€"},
        {"KOI8-R", declaring("KOI8-R"), TKind::Unknown, "KOI8-R"},
        {"UTF-32 declared", declaring("UTF-32"), TKind::Unknown, "UTF-32"},
        {"UCS-4 declared", declaring("UCS-4"), TKind::Unknown, "UCS-4"},
        {"UTF-32's little-endian mark", "\xFF\xFE\0\0<\0\0\0"s, TKind::Unknown, "UTF-32"},
        {"UTF-32's big-endian mark", "\0\0\xFE\xFF\0\0\0<"s, TKind::Unknown, "UTF-32"},
        {"UTF-32 without a mark", "<\0\0\0?\0\0\0"s, TKind::Unknown, "UTF-32"},
        {"UTF-16's little-endian mark", "\xFF\xFE<\0?\0"s, TKind::Utf16},
        {"UTF-16 little-endian without a mark", "<\0?\0x\0"s, TKind::Utf16},
        {"UTF-16's big-endian mark", "\xFE\xFF\0<"s, TKind::Utf16, {}, {}, {}, true},
        {"UTF-16 big-endian without a mark", "\0<\0?\0x"s, TKind::Utf16, {}, {}, {}, true},
        {"UTF-16 declared over 8-bit bytes", declaring("UTF-16"), TKind::Undeclared},
        {"UTF-8's mark before a Shift_JIS declaration", std::string("\xEF\xBB\xBF") + declaring("Shift_JIS"),
         TKind::Undeclared},
        {"a stylesheet's instruction", "<?xml-stylesheet type=\"text/xsl\" href=\"a.xsl\" encoding=\"KOI8-R\"?><gpx>",
         TKind::Undeclared},
        {"a declaration after a line break", std::string("\n") + declaring("KOI8-R"), TKind::Undeclared},
    };
    for (const auto& c : cases) {
        const TXmlEncoding encoding = DeclaredXmlEncoding(c.head);
        EXPECT_EQ(encoding.Kind, c.kind) << c.name;
        EXPECT_EQ(encoding.Name, c.charset) << c.name;
        EXPECT_EQ(encoding.BigEndian, c.bigEndian) << c.name;
        if (!c.bytes.empty()) {
            const TCodePage page = TCodePage::Named(encoding.Name);
            std::string scratch;
            EXPECT_EQ(page.Decode(c.bytes, scratch), c.utf8) << c.name;
        }
    }
}

} // namespace
} // namespace wayfold
