/*
 * Moves bytes between files and strings unchanged, and builds the paths, encodings and fixed clock
 * that tests compare against. Golden comparisons read and write through the same binary helpers as
 * the tests' own input, so line ends count. Temporary folders live as long as their object.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace wayfold::test {

std::string Utf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string ReadFile(const std::filesystem::path& path)
{
    // Binary, so that Windows keeps CR LF as it stands. A file that cannot be opened reads as
    // empty text.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteFile(const std::filesystem::path& path, std::string_view content)
{
    std::ofstream out(path, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string Utf16(std::string_view utf8, bool bigEndian)
{
    std::string bytes;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        // The lead byte gives the length, and 0x7F >> length masks its payload: 0xE6 means 3
        // bytes, mask 0x0F. Continuation bytes are not checked, so the input must be well-formed
        // UTF-8.
        const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            c = c << 6 | (static_cast<unsigned char>(utf8[at + k]) & 0x3F);
        at += length;
        const auto unit = [&](char32_t u) {
            const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
            bytes += bigEndian ? high : low;
            bytes += bigEndian ? low : high;
        };
        // Beyond U+FFFF a surrogate pair is needed: U+1F600 leaves 0xF600, giving 0xD83D and
        // 0xDE00.
        if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
    return bytes;
}

std::string FixturePath(const std::string& name) { return std::string(WAYFOLD_SOURCE_DIR) + "/tests/fixtures/" + name; }

std::string CorpusPath(const std::string& name) { return std::string(WAYFOLD_CORPUS_DIR) + "/" + name; }

void ExpectMatchesGolden(const std::string& actual, const std::string& name)
{
    const std::string path = std::string(WAYFOLD_SOURCE_DIR) + "/tests/golden/" + name;
    if (const char* update = std::getenv("WAYFOLD_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        WriteFile(path, actual);
        return;
    }
    // A fatal failure returns from this helper only; the calling test goes on.
    ASSERT_TRUE(std::filesystem::exists(path)) << "missing golden file " << path;
    EXPECT_EQ(actual, ReadFile(path)) << "differs from golden file " << name;
}

TTempDir::TTempDir()
{
    // Static, so that later folders of one process draw further numbers instead of reseeding.
    static std::mt19937_64 random(std::random_device{}());
    path_ = std::filesystem::temp_directory_path() / ("wayfold-test-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

TTempDir::~TTempDir()
{
    std::error_code ignored;
    // A test may have taken away the folder's permissions, which would block the removal. Errors
    // go to `ignored`, since a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TTempDir::Names() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        names.push_back(Utf8(entry.path().filename()));
    // Directory iteration has no specified order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

TEnvironment TestEnvironment()
{
    TEnvironment environment;
    environment.Now = [] { return std::time_t(1000); };
    // Ignores its argument, so the time shown does not depend on the time zone.
    environment.LocalTime = [](std::time_t) {
        std::tm parts{};
        parts.tm_hour = 14;
        parts.tm_min = 3;
        parts.tm_sec = 27;
        return parts;
    };
    return environment;
}

std::string TextWrittenTo(std::FILE* stream)
{
    std::string text;
    // The position is at the end after writing; the stream must be seekable and open for reading.
    std::rewind(stream);
    char block[4096];
    while (const std::size_t count = std::fread(block, 1, sizeof block, stream))
        text.append(block, count);
    std::fclose(stream);
    return FromRedirectedText(text);
}

} // namespace wayfold::test
