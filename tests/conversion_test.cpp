#include "conversion/file_code_page.h"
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

} // namespace
} // namespace wayfold
