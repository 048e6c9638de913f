// Small text helpers over UTF-8 in memory. Positions and lengths that users of
// the formats count are UTF-16 code units; pure ASCII text costs no decoding.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace wayfold {

// The length of the ASCII bytes that `text` begins with.
inline std::size_t AsciiPrefixLength(std::string_view text)
{
    const char* const begin = text.data();
    const char* p = begin;
    std::size_t n = text.size();
    constexpr unsigned long long kHighBits = 0x8080808080808080ull;
    // 32 bytes a step, their high bits gathered before one test: every byte
    // of a log passes here, and the gathering lets the compiler use vectors.
    while (n >= 32) {
        unsigned long long words[4];
        std::memcpy(words, p, 32);
        if ((words[0] | words[1] | words[2] | words[3]) & kHighBits)
            break;
        p += 32;
        n -= 32;
    }
    while (n >= 8) {
        unsigned long long word;
        std::memcpy(&word, p, 8);
        if (word & kHighBits)
            break;
        p += 8;
        n -= 8;
    }
    while (n > 0 && !(static_cast<unsigned char>(*p) & 0x80)) {
        ++p;
        --n;
    }
    return static_cast<std::size_t>(p - begin);
}

inline bool IsAscii(std::string_view text) { return AsciiPrefixLength(text) == text.size(); }

inline char ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Lower-cases the ASCII letters A to Z only.
std::string ToLowerAscii(std::string_view text);

// `text` equals `lowerKey` when its ASCII letters are lower-cased.
bool EqualsIgnoringAsciiCase(std::string_view text, std::string_view lowerKey);

// Number of UTF-16 code units of UTF-8 text.
std::size_t Utf16Length(std::string_view utf8);

// The bytes of `utf8` that hold the UTF-16 code units [start, start + count);
// shorter (or empty) where the text ends first.
std::string_view Utf16Slice(std::string_view utf8, std::size_t start, std::size_t count);

// The UTF-8 bytes of the character that starts at byte `at`.
std::string_view CharacterAt(std::string_view utf8, std::size_t at);

// `&` and `<` as the predefined entity references; all else unchanged.
void AppendXmlText(std::string& out, std::string_view text);

} // namespace wayfold
