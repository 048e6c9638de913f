// ASCII digits eight at a time, as one 64-bit word: the number reading of the
// hot paths, inline where it is called.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace wayfold::digit_words {

// Swaps a word between the machine's order and the text's, whose first byte
// is the word's lowest: nothing on a little-endian machine.
[[gnu::always_inline]] inline std::uint64_t TextOrder(std::uint64_t word)
{
    if constexpr (std::endian::native == std::endian::big)
        return __builtin_bswap64(word);
    return word;
}

// Eight bytes of text as one word, the first byte lowest, on any machine.
[[gnu::always_inline]] inline std::uint64_t LoadWord(const char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return TextOrder(word);
}

// How many of the word's bytes, from the first, are ASCII digits. A carry out
// of a byte (0xFA and up) reaches only bytes after the first non-digit.
[[gnu::always_inline]] inline int LeadingDigits(std::uint64_t word)
{
    constexpr std::uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0u;
    constexpr std::uint64_t kThrees = 0x3030303030303030u;
    const std::uint64_t notDigit =
        ((word & kHighNibbles) ^ kThrees) | (((word + 0x0606060606060606u) & kHighNibbles) ^ kThrees);
    return notDigit == 0 ? 8 : std::countr_zero(notDigit) / 8;
}

// The number the word's first `count` bytes (1 to 8, all digits) spell: the
// digits moved to the top of the word, the bytes below them zero, then
// combined in pairs, fours and eights by multiplication. The borrows of the
// subtraction leave the word only above the digits.
[[gnu::always_inline]] inline std::uint64_t DigitsValue(std::uint64_t word, int count)
{
    std::uint64_t digits = (word - 0x3030303030303030u) << (8 * (8 - count));
    digits = digits * 10 + (digits >> 8);
    return (((digits & 0x000000FF000000FFu) * (100 + (1000000ull << 32)))
            + (((digits >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32))))
        >> 32;
}

inline constexpr std::uint64_t kSmallPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// A mantissa below 2^53 and a power of ten up to 1e22 are both exact doubles,
// so one division gives the correctly rounded value, the one from_chars gives.
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The bytes ReadCommonDecimal looks at.
inline constexpr std::size_t kCommonDecimalReach = 18;

// The common number at `begin`, which has kCommonDecimalReach bytes to look
// at: a sign, at most seven whole digits and at most eight of a fraction, one
// word for each part. Returns its length, or 0 where a longer part, no digit
// or an exponent leaves the decision to the digit-by-digit reading.
[[gnu::always_inline]] inline std::size_t ReadCommonDecimal(const char* const begin, char decimalSeparator,
                                                            double& value)
{
    const bool negative = *begin == '-';
    const char* p = begin + (negative || *begin == '+');
    const std::uint64_t whole = LoadWord(p);
    const int wholeDigits = LeadingDigits(whole);
    if (wholeDigits == 8)
        return 0;
    std::uint64_t mantissa = wholeDigits == 0 ? 0 : DigitsValue(whole, wholeDigits);
    p += wholeDigits;
    int fractionDigits = 0;
    if (*p == decimalSeparator) {
        ++p;
        const std::uint64_t fraction = LoadWord(p);
        fractionDigits = LeadingDigits(fraction);
        if (fractionDigits == 8 && static_cast<unsigned char>(p[8] - '0') <= 9)
            return 0;
        if (fractionDigits > 0)
            mantissa = mantissa * kSmallPowersOfTen[fractionDigits] + DigitsValue(fraction, fractionDigits);
        p += fractionDigits;
    }
    if (wholeDigits + fractionDigits == 0 || (*p | 0x20) == 'e')
        return 0;
    const double magnitude =
        static_cast<double>(static_cast<std::int64_t>(mantissa)) / kExactPowersOfTen[fractionDigits];
    value = negative ? -magnitude : magnitude;
    return static_cast<std::size_t>(p - begin);
}

} // namespace wayfold::digit_words
