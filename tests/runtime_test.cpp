#include "runtime/byte_search.h"
#include "runtime/code_page.h"
#include "runtime/environment.h"
#include "runtime/errors.h"
#include "runtime/fixed_format.h"
#include "runtime/numbers.h"
#include "runtime/output_file.h"
#include "runtime/paths.h"
#include "runtime/same_entry.h"
#include "runtime/text.h"
#include "runtime/text_reader.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace wayfold {
namespace {

using test::TTempDir;
using test::WriteFile;

// Reads the whole file with the given block size and copies each line, so the result outlives the
// reader and its buffer. The longest line stays at its default, under which even a line of 1 MiB
// is read whole.
std::vector<std::string> LinesOf(const std::string& path, std::size_t blockSize)
{
    TTextReader reader(path, TTextReading{blockSize, {}});
    std::vector<std::string> lines;
    TPaddedView line;
    while (reader.ReadLine(line))
        lines.emplace_back(line);
    return lines;
}

struct TLineCase {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
};

TEST(TextReader, LineEnds)
{
    // Only \n ends a line, together with a \r directly before it; a \r elsewhere, even as the last
    // byte of the file, belongs to the text. The literals with 0x1A are split because a hex escape
    // would take a following a or c as another of its digits.
    const TLineCase cases[] = {
        {"lf", "a\nbb\n", {"a", "bb"}},
        {"crlf", "a\r\nbb\r\n", {"a", "bb"}},
        {"lone cr is no line end", "a\rb\nc", {"a\rb", "c"}},
        {"no final line end", "a\nlast", {"a", "last"}},
        {"empty file", "", {}},
        {"blank lines", "\n\r\n\n", {"", "", ""}},
        {"0x1A ends the file",
         std::string("a\nb\x1A"
                     "c\nd\n",
                     9),
         {"a", "b"}},
        {"0x1A at the start",
         std::string("\x1A"
                     "abc\n",
                     5),
         {}},
        {"cr before eof kept", "a\r", {"a\r"}},
    };
    TTempDir dir;
    for (const auto& row : cases) {
        const auto path = (dir / "in.txt").string();
        WriteFile(path, row.content);
        // The block size must not show in the result.
        for (const std::size_t block : {16, 1 << 20})
            EXPECT_EQ(LinesOf(path, block), row.lines) << row.name << ", block " << block;
    }
}

// A scanner may look past a line into the bytes that follow it: they can be
// read (the sanitized build checks it), and past the file's end they are zero,
// whatever the buffer held before, and where a 0x1A ends the file early.
TEST(TextReader, BytesPastALineCanBeRead)
{
    TTempDir dir;
    const auto path = (dir / "in.txt").string();
    // The last line is short and comes after longer ones, so digits from earlier reads may still
    // stand in the buffer behind it. The sevens after the 0x1A would show up there too if the
    // reader did not clear what follows the end mark.
    WriteFile(path,
              "9999999999999999999999\n12345678901234567890\n1.5" + std::string(1, '\x1A') + std::string(36, '7'));
    for (const std::size_t block : {16, 1 << 20}) {
        TTextReader reader(path, TTextReading{block, {}});
        TPaddedView line;
        std::string_view last;
        while (reader.ReadLineWithEnd(line)) {
            char past[kReadablePast];
            // The copied bytes are not looked at; the read itself is the test, since a sanitizer
            // reports it if they lie outside the buffer.
            std::memcpy(past, line.data() + line.size(), sizeof past);
            last = line;
        }
        EXPECT_EQ(last, "1.5") << block;
        // Looks beyond the view into the reader's buffer, so the reader must still be alive, and
        // the view must have outlasted the call that returned false.
        EXPECT_EQ(std::string_view(last.data() + last.size(), kReadablePast), std::string(kReadablePast, '\0'))
            << block;
    }
}

// Which lines are ASCII, known from one test of each byte a block at a time:
// a byte outside ASCII anywhere in a line, at its ends, across blocks, after
// a rewind; asked twice, asked only of some lines, or with the line end kept.
TEST(TextReader, LinesThatAreAscii)
{
    std::string mixed;
    std::vector<bool> ascii;
    const std::string plain(40, 'a');
    for (int i = 0; i < 30; ++i) {
        std::string line = plain;
        if (i % 3 == 1)
            line[static_cast<std::size_t>(i) % line.size()] = '\xE9'; // at the start, the middle, the end
        if (i % 7 == 6)
            line = "\x82\xA0";
        mixed += line + (i % 2 ? "\r\n" : "\n");
        // Worked out from the bytes put in, without the reader's help, so the two can disagree.
        ascii.push_back(line.find_first_of("\x82\xE9") == std::string::npos);
    }
    TTempDir dir;
    WriteFile(dir / "in.txt", mixed);
    for (const std::size_t block : {16, 64, 1 << 20}) {
        TTextReader reader((dir / "in.txt").string(), TTextReading{block, {}});
        for (int pass = 0; pass < 2; ++pass) {
            TPaddedView line;
            for (std::size_t i = 0; i < ascii.size(); ++i) {
                // The first pass drops line ends and the second keeps them; the answer about ASCII
                // has to be the same in both.
                ASSERT_TRUE(pass == 0 ? reader.ReadLine(line) : reader.ReadLineWithEnd(line));
                // Leaving out every fourth line checks that an answer does not depend on the line
                // before having been asked about.
                if (pass == 1 && i % 4 == 3)
                    continue; // not asked
                EXPECT_EQ(reader.LineIsAscii(), ascii[i]) << "line " << i << ", block " << block;
                // The second question for the same line, this time compared with a direct look at
                // its bytes.
                EXPECT_EQ(reader.LineIsAscii(), IsAscii(line)) << "line " << i << ", block " << block;
            }
            EXPECT_FALSE(reader.ReadLine(line));
            // The second pass starts here; after it the rewind has no further use but must still
            // succeed.
            reader.Rewind();
        }
    }
}

// The middle line is 2^20 bytes, 256 times the block, so it can only come out whole if the reader
// gathers many blocks for it.
TEST(TextReader, LongLineReadWholeAcrossBlocks)
{
    TTempDir dir;
    const std::string longLine(1 << 20, 'x');
    WriteFile(dir / "in.txt", "first\r\n" + longLine + "\r\nlast");
    const auto lines = LinesOf((dir / "in.txt").string(), 4096);
    // An ASSERT, because the lines are indexed next.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], longLine);
    EXPECT_EQ(lines[2], "last");
}

// With a longest line, a longer one is dropped as it streams by and read as
// an empty line at its offset; the reader never holds it (its buffer stays
// the block's size, which a line as long as the block already reaches).
TEST(TextReader, LinesTooLongArePassedOverAsEmptyLines)
{
    TTempDir dir;
    const std::string tooLong(100, 'x'), justShort(39, 'y');
    // Offsets count the bytes of dropped lines as well: "first\r\n" puts the long line at 7, and
    // 100 bytes with \r\n put the next at 109. In the third row 39 bytes and \n give 40, then 100
    // bytes and \n give 141, where a truly blank line follows the dropped one.
    const struct {
        const char* name;
        std::string content;
        std::vector<std::string> lines;
        std::vector<std::uint64_t> offsets;
    } cases[] = {
        {"between two lines", "first\r\n" + tooLong + "\r\nlast\n", {"first", "", "last"}, {0, 7, 109}},
        {"the last, without a line end", "first\n" + tooLong, {"first", ""}, {0, 6}},
        {"one shorter than the longest", justShort + "\n" + tooLong + "\n\n", {justShort, "", ""}, {0, 40, 141}},
        {"a line end at the block's edge",
         std::string(15, 'z') + "\n" + tooLong + "\nend",
         {std::string(15, 'z'), "", "end"},
         {0, 16, 117}},
    };
    for (const auto& row : cases) {
        WriteFile(dir / "in.txt", row.content);
        // Blocks of 16 bytes and a longest line of 40, so both the line of 39 and that of 100 span
        // several blocks and only the second is dropped.
        TTextReader reader((dir / "in.txt").string(), TTextReading{16, {}, 40});
        std::vector<std::string> lines;
        std::vector<std::uint64_t> offsets;
        TPaddedView line;
        while (reader.ReadLine(line)) {
            lines.emplace_back(line);
            offsets.push_back(reader.LineOffset());
            // A dropped line is read as an empty one, and empty text is ASCII.
            EXPECT_TRUE(reader.LineIsAscii()) << row.name;
        }
        EXPECT_EQ(lines, row.lines) << row.name;
        EXPECT_EQ(offsets, row.offsets) << row.name;
    }
}

TEST(TextReader, RewindReadsAgainAndKeepsLineEnds)
{
    TTempDir dir;
    WriteFile(dir / "in.txt", "one\r\ntwo\nthree");
    TTextReader reader((dir / "in.txt").string(), TTextReading{16, {}});
    TPaddedView line;
    ASSERT_TRUE(reader.ReadLine(line));
    ASSERT_TRUE(reader.ReadLine(line));
    // Rewound with one line still unread, so the next read has to return the first line and not
    // the third.
    reader.Rewind();
    std::vector<std::string> withEnds;
    while (reader.ReadLineWithEnd(line))
        withEnds.emplace_back(line);
    EXPECT_EQ(withEnds, (std::vector<std::string>{"one\r\n", "two\n", "three"}));
}

// A binary file's blocks are its bytes: a byte-order mark, CR LF and 0x1A
// are data there, before a rewind and after, in a small file and a large one.
TEST(TextReader, BlocksAreTheFilesBytesAsTheyLie)
{
    const std::string small("\xEF\xBB\xBF.FIT\r\n\x1A\x00tail", 16);
    std::string large(100000, '\x1A');
    large.replace(0, small.size(), small);
    for (const std::string& bytes : {small, large}) {
        TTempDir dir;
        WriteFile(dir / "in.fit", bytes);
        TTextReader reader((dir / "in.fit").string(), TTextReading{4096, {}});
        std::uint64_t lastOffset = 0;
        reader.OnBlockRead([&](std::uint64_t offset) { lastOffset = offset; });
        for (int pass = 0; pass < 2; ++pass) {
            std::string read;
            std::string_view block;
            while (reader.ReadBlock(block))
                read += block;
            EXPECT_EQ(read, bytes) << bytes.size() << " bytes, pass " << pass;
            reader.Rewind();
        }
        EXPECT_EQ(lastOffset, bytes.size());
    }
}

TEST(TextReader, MissingFileRaisesInOutErrorNamingIt)
{
    // The constructor opens the file, so no read is needed for the error. The expected text stops
    // at the bracket because the system's own reason follows it.
    test::ExpectError<InOutError>([] { TTextReader reader("/nonexistent/folder/log.nmea"); },
                                  "\"/nonexistent/folder/log.nmea\" を開けません。(");
}

// A file changed while it is read: what was read of it is compared on the
// next reading by the blocks' hashes, not by the time of its last write. A
// logger that appends to its log, or a `touch`, changes nothing of what was
// read: the reading ends at the size at the open. A file saved over it
// (`cat new > file`, an editor) mixes two files: that is a change.
TEST(TextReader, AFileChangedWhileReadIsToldByWhatWasRead)
{
    const std::string first(100000, 'a'), second(100000, 'b');
    const std::string text = first + "\n" + second + "\n";
    const auto saveOver = [](const std::string& path) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << "new\n";
    };
    const auto append = [](const std::string& path) {
        std::ofstream(path, std::ios::binary | std::ios::app) << "more\n";
    };
    const auto touch = [](const std::string& path) {
        std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::hours(1));
    };
    const auto rewriteInPlace = [&](const std::string& path) {
        std::fstream(path, std::ios::binary | std::ios::in | std::ios::out) << std::string(first.size(), 'c');
    };
    const struct {
        const char* name;
        std::function<void(const std::string&)> change;
        bool beforeSecondReading; // else during the first
        bool changed;
    } cases[] = {
        {"saved over while read", saveOver, false, true},
        {"appended to by a logger while read", append, false, false},
        {"touched while read", touch, false, false},
        {"rewritten in place before a second reading", rewriteInPlace, true, true},
        {"appended to before a second reading", append, true, false},
        {"touched before a second reading", touch, true, false},
    };
    for (const auto& c : cases) {
        TTempDir dir;
        const std::string path = (dir / "log.nmea").string();
        WriteFile(path, text);
        bool done = false;
        TTextReading reading{4096, {}};
        reading.AfterBlock = [&] {
            if (!c.beforeSecondReading && !done) {
                done = true;
                c.change(path);
            }
        };
        TTextReader reader(path, reading);
        const auto readAll = [&] {
            std::vector<std::size_t> lengths;
            TPaddedView line;
            while (reader.ReadLine(line))
                lengths.push_back(line.size());
            return lengths;
        };
        const std::vector<std::size_t> asOpened{first.size(), second.size()};
        try {
            EXPECT_EQ(readAll(), asOpened) << c.name;
            if (c.beforeSecondReading) {
                c.change(path);
                reader.Rewind();
                EXPECT_EQ(readAll(), asOpened) << c.name;
            }
            EXPECT_FALSE(c.changed) << c.name;
        } catch (const TFileChanged& changed) {
            EXPECT_TRUE(c.changed) << c.name;
            EXPECT_NE(std::string(changed.what())
                          .find("log.nmea\" を読み込めません。(読み込み中にほかのプログラムが書き換えました)"),
                      std::string::npos)
                << c.name;
        }
    }
}

// The block search for the end-of-file byte: every length around the 16- and
// 64-byte steps, the byte at every place or nowhere, and bytes that differ
// from it only in the high bit, which a signed comparison would confuse.
TEST(ByteSearch, FindByteFindsTheFirstOneAtEveryPlace)
{
    for (const char wanted : {'\x1A', '"', '\x9A'}) {
        for (std::size_t length = 0; length <= 200; ++length) {
            for (std::size_t at = 0; at <= length; ++at) { // at == length: not there
                std::string text(length + 16, static_cast<char>(wanted ^ 0x80));
                if (at < length)
                    text[at] = wanted;
                if (at + 1 < length)
                    text[at + 1] = wanted; // a second one after it changes nothing
                text[length] = wanted;     // past the end: never looked at
                const char* found = FindByte(text.data(), text.data() + length, wanted);
                ASSERT_EQ(found - text.data(), static_cast<std::ptrdiff_t>(at))
                    << "length " << length << ", byte " << int(static_cast<unsigned char>(wanted));
            }
        }
    }
}

// Each of these characters takes two bytes, and the second may look like ASCII: 8C 6F ends in the
// code of "o". Decoding therefore has to go by pairs, and encoding has to give the same pairs
// back.
TEST(CodePage, ShiftJisDecodesJapanese)
{
    const TCodePage cp932 = TCodePage::Named("Shift_JIS");
    std::string scratch;
    // "経度[ms],緯度" in CP932
    const std::string bytes = "\x8C\x6F\x93\x78[ms],\x88\xDC\x93\x78";
    EXPECT_EQ(cp932.Decode(bytes, scratch), "経度[ms],緯度");
    EXPECT_EQ(cp932.Encode("経度"), "\x8C\x6F\x93\x78");
}

TEST(CodePage, InvalidBytesBecomeReplacementCharacters)
{
    std::string scratch;
    // EF BF BD is U+FFFD in UTF-8. A UTF-8 sequence cut after two bytes gives one replacement for
    // each byte, and a CP932 lead byte at the end gives one. The literals are split so that \xFF
    // does not take the b as a hex digit.
    const struct {
        const char* name;
        const char* charset;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"utf-8 stray byte", "UTF-8",
         "a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"utf-8 cut sequence", "UTF-8", "a\xE7\xB5", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"utf-8 valid kept", "UTF-8", "経度", "経度"},
        {"cp932 lead byte at end", "CP932", "a\x81", "a\xEF\xBF\xBD"},
        {"ascii costs nothing", "CP932", "$GPGGA,1", "$GPGGA,1"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(TCodePage::Named(row.charset).Decode(row.bytes, scratch), row.text) << row.name;
}

// EUC-JP as Windows programs and Unix ones write it, the same text on every
// system: JIS X 0212 used to come out through Windows' code page 20932 as
// U+008F and a wrong kanji (8F B0 A1 as 亜) with no error, and NEC's row 13
// as U+FFFD on both.
TEST(CodePage, EucJpDecodesAlikeEverywhere)
{
    const TCodePage eucJp = TCodePage::Named("EUC-JP");
    const struct {
        const char* name;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"JIS X 0208", "\xC5\xEC\xB5\xFE \xB0\xA1", "東京 亜"},
        {"half-width kana", "\x8E\xB1\x8E\xDF", "ｱﾟ"},
        {"JIS X 0212", "\x8F\xB0\xA1", "丂"},
        {"JIS X 0212 between others", "a\xB0\xA1\x8F\xB0\xA1\xB0\xA1", "a亜丂亜"},
        {"NEC row 13", "\xAD\xA1\xAD\xEA", "①㈱"},
        {"IBM's extensions", "\x8F\xF3\xF3", "ⅰ"},
        {"a user-defined character", "\xF5\xA1", "\xEE\x80\x80"},     // U+E000, as Windows has it
        {"the wave dash as Unix has it", "\xA1\xC1", "\xE3\x80\x9C"}, // U+301C, not U+FF5E
        {"a JIS X 0212 row that is empty", "\x8F\xA1\xA1x", "\xEF\xBF\xBDx"},
        {"a three-byte sequence cut short", "\x8F\xB0", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"a lead byte at the end", "a\xB0", "a\xEF\xBF\xBD"},
        {"a lead byte before ASCII",
         "\xB0"
         "a",
         "\xEF\xBF\xBD"
         "a"},
        {"half-width kana, then a lone byte", "\x8E\xB0\xA1", "ｰ\xEF\xBF\xBD"},
    };
    std::string scratch;
    for (const auto& row : cases)
        EXPECT_EQ(eucJp.Decode(row.bytes, scratch), row.text) << row.name;
}

// The decoder's tables, generated once from glibc's EUC-JP-MS, against the
// system's iconv where it has that character set (not on Windows): every
// two-byte and three-byte sequence, but the symbols kept as Unix's EUC-JP has
// them.
TEST(CodePage, EucJpTablesMatchIconvsEucJpMs)
{
    const TCodePage ms = TCodePage::Named("EUC-JP-MS");
    if (ms.IsUtf8())
        GTEST_SKIP() << "no EUC-JP-MS converter on this system";
    const TCodePage eucJp = TCodePage::Named("EUC-JP");
    const std::vector<std::string> unixSymbols = {"\xA1\xC1", "\xA1\xC2", "\xA1\xDD",    "\xA1\xF1",
                                                  "\xA1\xF2", "\xA2\xCC", "\x8F\xA2\xC3"};
    for (const std::string prefix : {"", "\x8F"}) {
        for (int lead = 0xA1; lead <= 0xFE; ++lead) {
            for (int trail = 0xA1; trail <= 0xFE; ++trail) {
                const std::string bytes = prefix + static_cast<char>(lead) + static_cast<char>(trail);
                std::string iconvs, ours;
                const std::string expected(ms.Decode(bytes, iconvs));
                const std::string decoded(eucJp.Decode(bytes, ours));
                if (std::find(unixSymbols.begin(), unixSymbols.end(), bytes) != unixSymbols.end()) {
                    EXPECT_NE(decoded, expected) << "kept as Unix has it";
                    continue;
                }
                // iconv gives a U+FFFD for each byte it refuses, the decoder one for
                // the sequence.
                if (expected.find(kReplacementCharacter) != std::string::npos)
                    EXPECT_EQ(decoded, kReplacementCharacter) << std::hex << lead << " " << trail;
                else
                    EXPECT_EQ(decoded, expected) << std::hex << lead << " " << trail;
            }
        }
    }
}

// ASCII text is valid UTF-8 byte for byte, so a locale that names only ASCII can be treated as
// UTF-8 without changing it.
TEST(CodePage, PlainAsciiLocaleCountsAsUtf8)
{
    EXPECT_TRUE(TCodePage::Named("ANSI_X3.4-1968").IsUtf8());
    EXPECT_FALSE(TCodePage::Named("EUC-JP").IsUtf8());
}

TEST(Numbers, RealSpellings)
{
    // The whole text must be the number: blanks, units and digit grouping are refused. Only the
    // given separator is a decimal mark, so 1.5 fails under a comma. Overflow and underflow
    // differ: 1e400 is refused, while 1e-400 becomes 0.
    const struct {
        const char* text;
        char separator;
        std::optional<double> value;
    } cases[] = {
        {"545.4", '.', 545.4},
        {"-12.5", '.', -12.5},
        {"+3", '.', 3.0},
        {".5", '.', 0.5},
        {"5.", '.', 5.0},
        {"1e3", '.', 1000.0},
        {"1.5E-2", '.', 0.015},
        {"-0", '.', -0.0},
        {"1e-400", '.', 0.0},
        {"1,5", ',', 1.5},
        {"1.5", ',', std::nullopt},
        {"1,5", '.', std::nullopt},
        {"", '.', std::nullopt},
        {".", '.', std::nullopt},
        {"-", '.', std::nullopt},
        {" 1", '.', std::nullopt},
        {"1 ", '.', std::nullopt},
        {"12.5m", '.', std::nullopt},
        {"1e", '.', std::nullopt},
        {"1e400", '.', std::nullopt},
        {"nan", '.', std::nullopt},
        {"inf", '.', std::nullopt},
        {"0x10", '.', std::nullopt},
        {"1,000.5", '.', std::nullopt},
    };
    for (const auto& row : cases) {
        const auto value = TryParseReal(row.text, row.separator);
        ASSERT_EQ(value.has_value(), row.value.has_value()) << "'" << row.text << "'";
        if (value) {
            EXPECT_EQ(*value, *row.value) << row.text;
            // -0.0 == 0.0 holds, so only the sign bit tells whether the minus of "-0" was kept.
            EXPECT_EQ(std::signbit(*value), std::signbit(*row.value)) << row.text;
        }
    }
}

TEST(Numbers, AgreesWithFromCharsOnRandomDecimals)
{
    std::mt19937_64 random(42);
    for (int i = 0; i < 200000; ++i) {
        std::string text = (random() % 2) ? "-" : "";
        const int digits = 1 + static_cast<int>(random() % 18);
        // Ranges from 0, which starts the number with the point, up to `digits`, which the loop
        // never reaches and so gives a number without one.
        const int point = static_cast<int>(random() % (digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point)
                text += '.';
            text += static_cast<char>('0' + random() % 10);
        }
        double expected = 0;
        const char* begin = text.data() + (text[0] == '-');
        std::from_chars(begin, text.data() + text.size(), expected);
        if (text[0] == '-')
            expected = -expected;
        // Compared for exact equality below, so the parser has to round to the very same double as
        // from_chars for up to 18 digits.
        const auto value = TryParseReal(text);
        ASSERT_TRUE(value.has_value()) << text;
        ASSERT_EQ(*value, expected) << text;
    }
}

// Digits in a line are read a word at a time: a number is read up to where it
// ends, whatever comes after it (bytes around the digits' range, a carry out of
// 0xFF), and to the same value, with either separator and either sign.
TEST(Numbers, ShortDecimalsEndWhereTheirDigitsEnd)
{
    std::mt19937_64 random(7);
    // Bytes just outside the digits, such as / and :, and high ones such as 0xFF, which could
    // upset arithmetic done on several bytes at once.
    const char enders[] = {',', '*', ' ', '/', ':', '\x00', '\xFA', '\xFF', '<', '\r', '.'};
    const char* const signs[] = {"", "", "-", "+"};
    for (int i = 0; i < 1000000; ++i) {
        const char separator = random() % 4 == 0 ? ',' : '.';
        std::string text = signs[random() % std::size(signs)];
        const int digits = 1 + static_cast<int>(random() % 15);
        const int point = static_cast<int>(random() % (digits + 2)); // digits + 1: none
        for (int d = 0; d < digits; ++d) {
            if (d == point)
                text += separator;
            text += static_cast<char>('0' + random() % 10);
        }
        const char ender = enders[random() % std::size(enders)];
        // The separator as the ending byte could still belong to the number, so the end expected
        // below would not be certain.
        if (ender == separator)
            continue;
        std::string followed = text + ender;
        // Up to 23 further bytes of any value, digits included; none of them may change the length
        // or the value.
        for (int k = static_cast<int>(random() % 24); k > 0; --k)
            followed += static_cast<char>(random() % 256);
        // std::from_chars accepts neither a leading plus nor a decimal comma, so the sign is cut
        // off here and put back by hand, and the separator becomes a point.
        std::string dotted = text.substr(text[0] == '-' || text[0] == '+');
        std::replace(dotted.begin(), dotted.end(), separator, '.');
        double expected = 0;
        std::from_chars(dotted.data(), dotted.data() + dotted.size(), expected);
        if (text[0] == '-')
            expected = -expected;
        const TLineCopy line(followed);
        double value = 0;
        const std::size_t length = ReadPlainDecimalInLine(line, separator, value);
        ASSERT_TRUE(length == 0 || length == text.size()) << followed; // 0: a longer part, left to ParseReal
        if (length > 0) {
            ASSERT_EQ(value, expected) << followed;
        }
        // Must give the value in every case, also where the quick reader returned 0. The view ends
        // with the number, but the bytes behind it are still those of the longer line.
        ASSERT_EQ(ParseRealInLine(TPaddedView(line).substr(0, text.size()), separator), expected) << followed;
    }
}

// Digits far beyond a double's precision must neither overflow a buffer nor be refused when the
// value itself is in range: 0.777... with 5000 sevens is 7 / 9.
TEST(Numbers, VeryLongDigitStrings)
{
    const std::string digits(5000, '7');
    EXPECT_FALSE(TryParseReal(digits).has_value()); // about 7.8e4999
    const auto small = TryParseReal("0." + digits);
    ASSERT_TRUE(small.has_value());
    EXPECT_DOUBLE_EQ(*small, 7.0 / 9.0);
    EXPECT_DOUBLE_EQ(*TryParseReal("0," + digits, ','), 7.0 / 9.0);
}

TEST(Numbers, IntegerSpellings)
{
    // The result is a signed 32-bit number, so 2147483647 passes and one more is refused. A
    // leading zero does not mean octal: 09 is 9. The smallest value is written as a subtraction
    // because 2147483648 does not fit an int literal.
    const struct {
        const char* text;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"0", 0},
        {"-3", -3},
        {"+5", 5},
        {"09", 9},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"1a", std::nullopt},
        {"1.0", std::nullopt},
        {" 1", std::nullopt},
        {"$1F", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto& row : cases)
        EXPECT_EQ(TryParseInteger(row.text), row.value) << "'" << row.text << "'";
}

TEST(Numbers, RefusedTextIsQuotedInTheMessage)
{
    test::ExpectErrorMessage<ConversionError>([] { ParseReal("12.5m"); }, "'12.5m' は浮動小数点数ではありません");
    test::ExpectErrorMessage<ConversionError>([] { ParseInteger("1a"); }, "'1a' は整数ではありません");
}

// A field as long as the file is quoted in 64 characters (UTF-16 units, a
// character never cut in two) and an ellipsis.
TEST(Numbers, ALongFieldIsQuotedInSixtyFourCharacters)
{
    const std::string digits = "1" + std::string(900'000, '0') + "x";
    test::ExpectErrorMessage<ConversionError>([&] { ParseReal(digits); },
                                              "'" + digits.substr(0, 64) + "…' は浮動小数点数ではありません");
    // One digit and 62 zeros make 63 characters, so the first 度 is the 64th. It takes three bytes,
    // which is why the quoted part is 66 bytes long while its length in UTF-16 units is 64.
    const std::string japanese = "1" + std::string(62, '0') + "度度度";
    test::ExpectErrorMessage<ConversionError>([&] { ParseReal(japanese); },
                                              "'" + japanese.substr(0, 66) + "…' は浮動小数点数ではありません");
    // Exactly 64 characters are quoted whole, without the ellipsis.
    const std::string exact = std::string(63, '1') + "x";
    test::ExpectErrorMessage<ConversionError>([&] { ParseReal(exact); },
                                              "'" + exact + "' は浮動小数点数ではありません");
}

TEST(Text, XmlTextIsWellFormedWhateverItHolds)
{
    // A > is escaped only after ]], the one place where XML text forbids it. Control characters
    // become the visible symbols from U+2400 on, so 0x1F turns into U+241F, except tab, \n and \r,
    // which stay. The string with a zero byte needs its length given, or it would end there.
    const struct {
        std::string text;
        std::string xml;
    } rows[] = {
        {"a&b<c>d", "a&amp;b&lt;c>d"}, // a lone ">" stays as it was written
        {"x]]>y", "x]]&gt;y"},
        {"]]]>", "]]]&gt;"},
        {"]>]]", "]>]]"},
        {std::string("\x01\x00\x1f", 3), "␁␀␟"},
        {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},
        {"歩いた道", "歩いた道"},
        // U+FFFE and U+FFFF (a GPX's "&#xFFFE;", a POT's tex= bytes) and a
        // surrogate's bytes reached documents that xmllint refused.
        {"a\uFFFEb\uFFFFc", "a\uFFFDb\uFFFDc"},
        {"\xED\xA0\x80x", "\uFFFDx"},
        {"\uFFFD\uFFFC\U0001F600", "\uFFFD\uFFFC\U0001F600"},
    };
    for (const auto& row : rows) {
        // AppendXmlText adds to what the string holds, so each row starts with an empty one.
        std::string xml;
        AppendXmlText(xml, row.text);
        EXPECT_EQ(xml, row.xml) << row.text;
    }
}

TEST(FixedFormat, Examples)
{
    // Halves round away from zero, so 12.25 gives 12.3 and -12.25 gives -12.3. What counts is the
    // value the double holds: 1.005 and 2.675 are stored slightly below their spelling and round
    // down. A result that is all zeros loses its minus, as -0.04 shows.
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {12.25, 1, "12.3"},
        {-12.25, 1, "-12.3"},
        {-0.04, 1, "0.0"},
        {-0.05, 1, "-0.1"},
        {0.0, 1, "0.0"},
        {-0.0, 8, "0.00000000"},
        {139.5, 8, "139.50000000"},
        {35.25, 8, "35.25000000"},
        {1.005, 2, "1.00"},
        {0.125, 2, "0.13"},
        {2.675, 2, "2.67"},
        {99.95, 1, "100.0"},
        {9.9999999999, 8, "10.00000000"},
        {47.5, 1, "47.5"},
        {1e20, 1, "100000000000000000000.0"},
        {123456789.123456789, 8, "123456789.12345679"},
        {0.5, 0, "1"},
        {-0.4, 0, "0"},
        {1e-9, 8, "0.00000000"},
        {5e-9, 8, "0.00000001"},
        {12.3, 2, "12.30"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(FormatFixed(row.value, row.decimals), row.text) << row.value << " with " << row.decimals;
    // Values without digits come out as words, whatever the number of decimals.
    EXPECT_EQ(FormatFixed(HUGE_VAL, 1), "INF");
    EXPECT_EQ(FormatFixed(-HUGE_VAL, 1), "-INF");
    EXPECT_EQ(FormatFixed(std::nan(""), 1), "NAN");
}

// The rule computed another way: the value's 18 significant digits as an
// integer, scaled and rounded with integer arithmetic.
std::string ReferenceFixed(double value, int decimals)
{
    char text[64];
    // Precision 17 in scientific form puts one digit before the point and 17 after it: text[0],
    // the point, text[2] to text[18], the e in text[19], then the exponent.
    const auto end = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, 17).ptr;
    *end = '\0';
    // Eighteen digits stay below 10^18, which fits a signed 64-bit integer.
    std::int64_t mantissa = text[0] - '0';
    for (int i = 2; i < 19; ++i)
        mantissa = mantissa * 10 + (text[i] - '0');
    const int exponent = std::atoi(text + 20);
    // For 12.25 with one decimal the mantissa is 122500000000000000 and the exponent 1, so the
    // shift is 1 - 17 + 1 = -15. Dividing by 10^15 gives 122 with a remainder of exactly half,
    // which rounds up to 123 and is printed as 12.3.
    const int shift = exponent - 17 + decimals; // value x 10^decimals = mantissa x 10^shift
    unsigned __int128 scaled;
    if (shift >= 0) {
        scaled = static_cast<unsigned __int128>(mantissa);
        for (int i = 0; i < shift; ++i)
            scaled *= 10;
    } else if (shift < -19) {
        // The mantissa is below 10^18, so divided by 10^20 or more it is far under one half and
        // rounds to 0. Stopping here also keeps the divisor from outgrowing 128 bits.
        scaled = 0;
    } else {
        unsigned __int128 divisor = 1;
        for (int i = 0; i < -shift; ++i)
            divisor *= 10;
        scaled = mantissa / divisor;
        // Works on the absolute value, so rounding a half up here means away from zero for
        // negative numbers.
        if ((mantissa % divisor) * 2 >= divisor)
            ++scaled;
    }
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(scaled % 10)));
        scaled /= 10;
    } while (scaled > 0);
    // Leaves at least one digit before the point: 5 with two decimals is padded to 005 and printed
    // as 0.05.
    while (static_cast<int>(digits.size()) <= decimals)
        digits.insert(digits.begin(), '0');
    // Decided after rounding, so that a small negative value does not print as -0.0.
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    std::string result = (value < 0 && !zero) ? "-" : "";
    result += digits.substr(0, digits.size() - decimals);
    if (decimals > 0)
        result += "." + digits.substr(digits.size() - decimals);
    return result;
}

TEST(FixedFormat, AgreesWithIntegerReferenceOnRandomValues)
{
    std::mt19937_64 random(20261215);
    std::uniform_real_distribution<double> angle(-400.0, 400.0);
    std::uniform_int_distribution<int> exponent(-12, 12);
    std::uniform_int_distribution<std::int64_t> halves(-2000000000, 2000000000);
    for (int i = 0; i < 1000000; ++i) {
        double value;
        // Three kinds of values by turns: angles, angles scaled over many magnitudes, and numbers
        // ending in a half.
        switch (i % 3) {
        case 0:
            value = angle(random);
            break;
        case 1:
            value = angle(random) * std::pow(10.0, exponent(random));
            break;
        default:
            // Puts values at or next to a rounding tie: 122.5 / 10 is 12.25, a tie at one decimal.
            // Since 3 and 10 share no factor, this branch meets each of the ten powers.
            value = (static_cast<double>(halves(random)) + 0.5) / std::pow(10.0, i % 10);
            break;
        }
        for (const int decimals : {1, 2, 8}) {
            char text[kMaxFixedLength];
            // This form of FormatFixed writes into the caller's buffer and returns the length, so
            // the string is built from the count and needs no terminating zero.
            const std::string actual(text, FormatFixed(text, value, decimals));
            ASSERT_EQ(actual, ReferenceFixed(value, decimals)) << std::hexfloat << value << " " << decimals;
        }
    }
}

TEST(Paths, NamesOfAPath)
{
    // Only the last dot of the file name starts the extension; the one in /data.d/README belongs
    // to the folder. A name that ends in a dot has "." as its extension, which is replaced and not
    // doubled.
    const struct {
        const char* path;
        const char* fileName;
        const char* extension;
        const char* baseName;
        const char* withKml;
    } cases[] = {
        {"/data/log.nmea", "log.nmea", ".nmea", "log", "/data/log.kml"},
        {"/data/a.b.log", "a.b.log", ".log", "a.b", "/data/a.b.kml"},
        {"/data/README", "README", "", "README", "/data/README.kml"},
        {"/data.d/README", "README", "", "README", "/data.d/README.kml"},
        {"log.TXT", "log.TXT", ".TXT", "log", "log.kml"},
        {"/data/trail.", "trail.", ".", "trail", "/data/trail.kml"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(FileName(row.path), row.fileName) << row.path;
        EXPECT_EQ(Extension(row.path), row.extension) << row.path;
        EXPECT_EQ(BaseName(row.path), row.baseName) << row.path;
        EXPECT_EQ(ChangeExtension(row.path, ".kml"), row.withKml) << row.path;
    }
    // Backslash and colon end a folder on Windows; elsewhere they are
    // characters of a file's name.
    const bool windows = IsPathSeparator('\\');
    EXPECT_EQ(FileName("/data/back\\slash:x.log"), windows ? "x.log" : "back\\slash:x.log");
    // The same on every system, because replacing the extension leaves everything before the last
    // dot alone.
    EXPECT_EQ(ChangeExtension("/data/back\\slash:x.log", ".kml"), "/data/back\\slash:x.kml");
}

// Windows also matches a pattern against 8.3 short names: "*.kml" found
// "walk.kml_old" (WALK~1.KML). Each name found is matched again, by its
// long name alone.
TEST(Paths, WildcardsMatchTheWholeLongName)
{
    // A ? stands for one character and not one byte, so 歩道 needs two. Letter case is ignored. For
    // abcbc against a*bc the star has to give up its first match and take more, as the bc found
    // first does not reach the end of the name.
    const struct {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"a.kml", "*.kml", true},
        {"walk.kml_old", "*.kml", false},
        {"WALK.KML", "*.kml", true},
        {"walk.kml", "*.KML", true},
        {"walk.kml.kml", "*.kml", true},
        {"a.kml", "?.kml", true},
        {"ab.kml", "?.kml", false},
        {"歩道.kml", "??.kml", true},
        {"歩道.kml", "?.kml", false},
        {"2024-01.nmea", "2024-*.nmea", true},
        {"2023-12.nmea", "2024-*.nmea", false},
        {"log", "*", true},
        {"", "*", true},
        {"abc", "a*b*c", true},
        {"abcbc", "a*bc", true},
        {"abcb", "a*bc", false},
        // cmd's "*.*" is every name, "*." every name without an extension.
        {"log", "*.*", true},
        {"walk.nmea", "*.*", true},
        {"log", "*.", true},
        {"walk.nmea", "*.", false},
        {"walk", "walk.*", true},
        {"walk.log", "walk.*", true},
        {"walker", "walk.*", false},
        {"2024-01", "2024-*.", true},
    };
    for (const auto& row : cases)
        EXPECT_EQ(MatchesWildcard(row.name, row.pattern), row.matches) << row.name << " ~ " << row.pattern;
}

// A pasted path must name its file from the root.
TEST(Paths, AbsolutePaths)
{
    // Used here as the sign of a Windows build, where a drive or a server begins an absolute path.
    const bool windows = FileNamesIgnoreCase();
    const struct {
        const char* path;
        bool onPosix, onWindows;
    } cases[] = {
        {"", false, false},
        {"a.nmea", false, false},
        {"logs/a.nmea", false, false},
        {"/home/me/a.nmea", true, false}, // Windows: the current drive's root
        {"C:\\logs\\a.nmea", false, true},
        {"c:/logs/a.nmea", false, true},
        {"C:a.nmea", false, false}, // the drive's current folder
        {"\\\\server\\share\\a.nmea", false, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsAbsolutePath(c.path), windows ? c.onWindows : c.onPosix) << c.path;
}

TEST(Paths, InsideAFolder)
{
    // A folder must match up to a separator, so /tmpfiles is not in /tmp, and a folder is not
    // inside itself. An empty folder name holds nothing. Letter case matters only where file names
    // keep it apart.
    const bool windows = FileNamesIgnoreCase();
    const struct {
        const char* path;
        const char* folder;
        bool inside;
    } cases[] = {
        {"/tmp/Temp1_a.zip/walk.log", "/tmp", true},
        {"/tmp/Temp1_a.zip/walk.log", "/tmp/", true},
        {"/tmp/walk.log", "/tmp", true},
        {"/tmpfiles/walk.log", "/tmp", false},
        {"/tmp", "/tmp", false},
        {"/data/walk.log", "", false},
        {"/TMP/walk.log", "/tmp", windows},
    };
    for (const auto& row : cases)
        EXPECT_EQ(IsInsideFolder(row.path, row.folder), row.inside) << row.path << " in " << row.folder;
}

// Only a subfolder of a folder lies below it; the folder's own files do not.
TEST(Paths, SubfoldersOfAFolder)
{
    EXPECT_TRUE(IsInSubfolderOf("/tmp/Temp1_a.zip/walk.log", "/tmp"));
    EXPECT_TRUE(IsInSubfolderOf("/tmp/7zO1234/day/walk.log", "/tmp/"));
    EXPECT_FALSE(IsInSubfolderOf("/tmp/walk.log", "/tmp"));
    EXPECT_FALSE(IsInSubfolderOf("/data/a/walk.log", "/tmp"));
    EXPECT_FALSE(IsInSubfolderOf("/tmp/a/walk.log", ""));
}

TEST(Paths, FoldersNamedOnThePath)
{
    // Compared with whole folder names, ignoring case: $RECYCLE.BIN matches, INetCache2 does not.
    // The last part of a path is the file and never counts.
    const std::vector<std::string> names = {"$Recycle.Bin", "INetCache"};
    EXPECT_TRUE(LiesInFolderNamed("/c/$RECYCLE.BIN/S-1-5-21/$RAB12.nmea", names));
    EXPECT_TRUE(LiesInFolderNamed("/c/Users/k/INetCache/Content.Outlook/walk.nmea", names));
    EXPECT_FALSE(LiesInFolderNamed("/data/INetCache.nmea", names)) << "the file's own name";
    EXPECT_FALSE(LiesInFolderNamed("/data/INetCache2/walk.nmea", names));
    EXPECT_FALSE(LiesInFolderNamed("/data/walk.nmea", {}));
}

// An output's name that the system reads as its input's own is the input:
// "a\0.kml" opened "a", and "walk.kml " opens "walk.kml" on Windows. A hard
// link or a symbolic link is an entry of its own, which a commit replaces.
TEST(Paths, NamesOfOneEntry)
{
    TTempDir dir;
    WriteFile(dir / "a", "log");
    WriteFile(dir / "walk.kml", "<kml/>");
    WriteFile(dir / "b.nmea", "log");
    std::filesystem::create_hard_link(dir / "a", dir / "hard link of a");
    const bool windows = FileNamesIgnoreCase();
    if (!windows) // creating one takes a privilege there
        std::filesystem::create_symlink("a", dir / "link to a");
    const struct {
        const char* name;
        std::string path, otherPath;
        bool onPosix, onWindows;
    } cases[] = {
        {"one name", "a", "a", true, true},
        {"cut at a NUL", std::string("a\0.kml", 6), "a", true, true},
        {"cut at a NUL both", std::string("a\0.nmea", 7), std::string("a\0.kml", 6), true, true},
        {"a trailing blank", "walk.kml ", "walk.kml", false, true},
        {"trailing dots and blanks", "walk.kml. .", "walk.kml", false, true},
        {"another case", "WALK.Kml", "walk.kml", false, true},
        {"a hard link", "hard link of a", "a", false, false},
        {"a symbolic link", "link to a", "a", false, false},
        {"another file", "b.nmea", "a", false, false},
        {"nothing there", "missing.kml", "a", false, false},
    };
    for (const auto& c : cases) {
        if (windows && c.name == std::string_view("a symbolic link"))
            continue;
        const std::string path = test::Utf8(dir.Path()) + (windows ? "\\" : "/") + c.path;
        const std::string otherPath = test::Utf8(dir.Path()) + (windows ? "\\" : "/") + c.otherPath;
        EXPECT_EQ(NamesTheSameEntry(path, otherPath), windows ? c.onWindows : c.onPosix) << c.name;
        EXPECT_EQ(NamesTheSameEntry(otherPath, path), windows ? c.onWindows : c.onPosix) << c.name << ", turned";
    }
}

TEST(Text, Utf16CountsAndSlices)
{
    EXPECT_EQ(Utf16Length("abc"), 3u);
    EXPECT_EQ(Utf16Length("経度["), 3u);
    EXPECT_EQ(Utf16Length("\xF0\x9F\x97\xBA"), 2u); // outside the BMP: a surrogate pair
    // Position and count are in UTF-16 units: $, あ and い are three units but seven bytes, so the
    // slice starts at the first G. A count that runs past the end is cut short, as the next check
    // shows.
    EXPECT_EQ(Utf16Slice("$あいGGA,", 3, 3), "GGA");
    EXPECT_EQ(Utf16Slice("ab", 1, 5), "b");
    // Only the letters A to Z change; Ä keeps its bytes.
    EXPECT_EQ(ToLowerAscii("ÄBC.KML"), "Äbc.kml");
}

TEST(Environment, ClockText)
{
    // Only the time fields are set, because the date does not enter the text. Each part is padded
    // to two digits.
    std::tm time{};
    time.tm_hour = 9;
    time.tm_min = 5;
    time.tm_sec = 7;
    EXPECT_EQ(FormatClock(time, ':'), "09:05:07");
    EXPECT_EQ(FormatClock(time, '.'), "09.05.07");
}

// The records' clock is read from the system directly on Windows: its
// count of 100 ns since 1601 must give the C library's seconds since 1970.
TEST(Environment, TheSystemClockIsTheCLibrarysClock)
{
    const std::time_t before = std::time(nullptr);
    const std::time_t now = SystemClockSeconds();
    EXPECT_GE(now, before);
    EXPECT_LE(now, std::time(nullptr));
}

// The inner blocks matter: the first object is destroyed without Commit and must leave the old
// file untouched, with no temporary file beside it. The second replaces it, and WriteLine ends its
// line with \r\n.
TEST(OutputFile, AppearsOnlyWhenCommitted)
{
    TTempDir dir;
    const auto path = (dir / "out.kml").string();
    WriteFile(path, "old");
    {
        TOutputFile out(path);
        out.WriteLine("new");
    }
    EXPECT_EQ(test::ReadFile(path), "old");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.kml"});
    {
        TOutputFile out(path);
        out.WriteLine("new");
        out.Commit();
    }
    EXPECT_EQ(test::ReadFile(path), "new\r\n");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.kml"});
}

// A file of several flush stretches: flushed behind the writing on a helper
// thread where the system allows it, whole and in order at the end, and an
// abandoned one leaves nothing, however far its helper had come.
TEST(OutputFile, LargeFilesWholeAndAbandonedOnesGone)
{
    TTempDir dir;
    const auto path = (dir / "big.kml").string();
    std::string line(1000, 'x');
    const int lines = 40 * 1024; // about 40 MB: two flushes behind the writing
    // The abandoned run comes first, so the content checked below can only come from the committed
    // one, and the list of names would show anything the first had left.
    for (const bool commit : {false, true}) {
        TOutputFile out(path);
        for (int i = 0; i < lines; ++i) {
            // The first letter changes from line to line, so a stretch written twice or out of
            // order can be noticed.
            line[0] = static_cast<char>('a' + i % 26);
            out.WriteLine(line);
        }
        if (commit)
            out.Commit();
    }
    const std::string written = test::ReadFile(path);
    // A line is 1000 bytes and \r\n, so line i starts at i * 1002 and its letter can be looked up
    // directly.
    ASSERT_EQ(written.size(), static_cast<std::size_t>(lines) * 1002);
    for (const int i : {0, 1, 16000, lines - 1})
        EXPECT_EQ(written[static_cast<std::size_t>(i) * 1002], 'a' + i % 26) << i;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"big.kml"});
}

// Blocks handed on to be written behind the conversion, past the system's
// cache from 16 MB on, and returns to an earlier size (a record taken back)
// into blocks already written: the file holds each byte where it was put.
TEST(OutputFile, EveryByteInPlaceAcrossBlocksAndTruncations)
{
    struct TStep {
        std::size_t write; // bytes written in pieces of varying length
        std::size_t truncateTo;
    };
    const struct {
        const char* name;
        std::vector<TStep> steps;
    } cases[] = {
        {"within the first block", {{1000, 500}, {3000, 3500}}},
        {"several blocks, one short block at the end", {{3'500'000, 3'500'000}}},
        {"back into a block already written", {{3'500'000, 1'200'001}, {2'000'000, 3'200'001}}},
        {"past the cache, back through it", {{20'000'000, 17'000'003}, {6'000'000, 23'000'003}}},
        {"past the cache, ending on a block's bound", {{18u << 20, 18u << 20}}},
    };
    for (const auto& row : cases) {
        TTempDir dir;
        const auto path = (dir / "out.kml").string();
        std::string expected;
        {
            TOutputFile out(path);
            std::size_t piece = 1;
            for (const TStep& step : row.steps) {
                for (std::size_t written = 0; written < step.write;) {
                    piece = piece * 7 % 4099 + 1; // 1 to 4099 bytes, crossing every bound sooner or later
                    const std::size_t length = std::min(piece, step.write - written);
                    std::string text(length, '\0');
                    for (std::size_t k = 0; k < length; ++k)
                        text[k] = static_cast<char>('a' + (expected.size() + k) / 1000 % 26);
                    out.Write(text);
                    expected += text;
                    written += length;
                }
                out.Truncate(step.truncateTo);
                expected.resize(step.truncateTo);
                ASSERT_EQ(out.Size(), expected.size()) << row.name;
            }
            out.Commit();
        }
        const std::string written = test::ReadFile(path);
        ASSERT_EQ(written.size(), expected.size()) << row.name;
        const auto [wrong, _] = std::mismatch(written.begin(), written.end(), expected.begin());
        EXPECT_EQ(wrong, written.end()) << row.name << ": first wrong byte at " << (wrong - written.begin());
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.kml"}) << row.name;
    }
}

// A piece larger than a block, as a whole document's text may be.
TEST(OutputFile, APieceLargerThanABlock)
{
    TTempDir dir;
    const auto path = (dir / "out.kml").string();
    std::string text(TOutputFile::kBlockSize * 2 + 17, 'x');
    for (std::size_t k = 0; k < text.size(); k += 4096)
        text[k] = static_cast<char>('a' + k / 4096 % 26);
    {
        TOutputFile out(path);
        out.Write("head");
        out.Write(text);
        out.Commit();
    }
    EXPECT_TRUE(test::ReadFile(path) == "head" + text);
}

// A scanner reading a freshly written 300 MB KML held it longer than the
// one second the rename used to wait, and the finished output was lost.
TEST(OutputFile, TheRenameWaitsLongerForALargerFile)
{
    // One second and another for each full 100,000,000 bytes, with a limit of ten: 300,000,000
    // gives 1 + 3 = 4, and 2,000,000,000 would give 21 but stays at 10.
    const struct {
        std::uint64_t size;
        long long seconds;
    } cases[] = {{0, 1}, {99'999'999, 1}, {100'000'000, 2}, {300'000'000, 4}, {2'000'000'000, 10}};
    for (const auto& row : cases)
        EXPECT_EQ(TOutputFile::RenameWait(row.size), std::chrono::seconds(row.seconds)) << row.size;
}

TEST(OutputFile, RefusesReadOnlyFileAndMissingFolder)
{
    TTempDir dir;
    const auto path = dir / "out.kml";
    WriteFile(path, "old");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    // The constructor has to refuse by itself, before anything is written: on POSIX systems a
    // rename replaces a read-only file without complaint, as only the folder's permissions count.
    EXPECT_THROW(TOutputFile{path.string()}, InOutError);
    EXPECT_EQ(test::ReadFile(path), "old");
    EXPECT_THROW(TOutputFile{(dir / "missing" / "out.kml").string()}, InOutError);
    // Neither refusal may leave a temporary file or create the missing folder.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.kml"});
}

} // namespace
} // namespace wayfold
