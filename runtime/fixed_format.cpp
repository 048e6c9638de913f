#include "runtime/fixed_format.h"

#include "runtime/digit_words.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>

namespace wayfold {
namespace {

constexpr int kSignificantDigits = 18;

char* WriteSpecial(char* out, double value)
{
    const char* text = std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF");
    const std::size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    return out + length;
}

// The slow, exact path: the correctly rounded 18-digit decimal of the value,
// then a decimal rounding of those digits, halves away from zero.
char* FormatFromDigits(char* out, double value, int decimals)
{
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);

    char scientific[40];
    const auto result = std::to_chars(scientific, scientific + sizeof scientific, magnitude,
                                      std::chars_format::scientific, kSignificantDigits - 1);
    // "d.ddddddddddddddddde[+-]xx"
    char digits[kSignificantDigits + 1];
    digits[0] = '0'; // room for a carry out of the leading digit
    digits[1] = scientific[0];
    std::memcpy(digits + 2, scientific + 2, kSignificantDigits - 1);
    int exponent = 0;
    const char* exponentText = scientific + kSignificantDigits + 2; // after the 'e'
    if (*exponentText == '+')
        ++exponentText;
    std::from_chars(exponentText, result.ptr, exponent);
    // digits[1..18] hold d.ddd... x 10^exponent; digits[0] is a leading zero.
    const int pointAfter = exponent + 2; // number of digits[] entries before the point

    const int kept = pointAfter + decimals; // entries of digits[] that survive
    char rounded[kSignificantDigits + 1 + 400];
    int roundedLength = 0;
    if (kept <= 0) {
        roundedLength = 0;
    } else if (kept >= kSignificantDigits + 1) {
        std::memcpy(rounded, digits, kSignificantDigits + 1);
        std::memset(rounded + kSignificantDigits + 1, '0', kept - (kSignificantDigits + 1));
        roundedLength = kept;
    } else {
        std::memcpy(rounded, digits, kept);
        roundedLength = kept;
        if (digits[kept] >= '5') {
            int i = kept - 1;
            while (rounded[i] == '9') {
                rounded[i] = '0';
                --i;
            }
            ++rounded[i]; // i >= 0: digits[0] is the carry room
        }
    }
    // rounded[0..roundedLength) is the result x 10^decimals, possibly with
    // leading zeros; pad on the left so that the integer part has a digit.
    const int needed = decimals + 1;
    if (roundedLength < needed) {
        std::memmove(rounded + (needed - roundedLength), rounded, roundedLength);
        std::memset(rounded, '0', needed - roundedLength);
        roundedLength = needed;
    }
    int first = 0;
    while (first < roundedLength - needed && rounded[first] == '0')
        ++first;
    bool allZero = true;
    for (int i = first; i < roundedLength; ++i)
        if (rounded[i] != '0') {
            allZero = false;
            break;
        }

    if (negative && !allZero)
        *out++ = '-';
    const int integerDigits = roundedLength - decimals - first;
    std::memcpy(out, rounded + first, integerDigits);
    out += integerDigits;
    if (decimals > 0) {
        *out++ = '.';
        std::memcpy(out, rounded + roundedLength - decimals, decimals);
        out += decimals;
    }
    return out;
}

// The eight decimal digits of v < 10^8 as ASCII, the first in the word's
// lowest byte: split into halves of four digits in 32-bit lanes, each into
// halves of two in 16-bit lanes, each into digits in bytes, by multiplying
// with reciprocals that are exact for these ranges.
std::uint64_t EightDigits(std::uint32_t v)
{
    const std::uint64_t fours = (v / 10000) | (static_cast<std::uint64_t>(v % 10000) << 32);
    const std::uint64_t hundreds = ((fours * 5243) >> 19) & 0x0000007F0000007Fu;
    const std::uint64_t twos = hundreds | ((fours - hundreds * 100) << 16);
    const std::uint64_t tens = ((twos * 103) >> 10) & 0x000F000F000F000Fu;
    const std::uint64_t ones = tens | ((twos - tens * 10) << 8);
    return digit_words::TextOrder(ones) + 0x3030303030303030u;
}

// Decimal digits of v, at least one.
int DigitCount(std::uint64_t v)
{
    static constexpr std::uint64_t kPowers[] = {1,
                                                10,
                                                100,
                                                1000,
                                                10000,
                                                100000,
                                                1000000,
                                                10000000,
                                                100000000,
                                                1000000000,
                                                10000000000,
                                                100000000000,
                                                1000000000000,
                                                10000000000000,
                                                100000000000000,
                                                1000000000000000,
                                                10000000000000000,
                                                100000000000000000,
                                                1000000000000000000,
                                                10000000000000000000u};
    // log10 from the bit length (1233 / 4096 ~ log10(2)), then one correction.
    const int guess = (64 - std::countl_zero(v | 1)) * 1233 >> 12;
    return guess + (v >= kPowers[guess] ? 1 : 0);
}

constexpr std::uint64_t PowerOfTen(int exponent) { return exponent == 0 ? 1 : 10 * PowerOfTen(exponent - 1); }

// The digits of a number below 10^8 with `Decimals` (1 to 8) after the
// point, `rounded` being it times 10^Decimals; nullptr when it is larger.
// A constant `Decimals` makes the division a multiplication.
template <int Decimals>
char* WriteBelowHundredMillion(char* out, std::uint64_t rounded)
{
    constexpr std::uint64_t kScale = PowerOfTen(Decimals);
    const std::uint64_t whole = rounded / kScale;
    if (whole < 1000) { // degrees, and most altitudes
        const auto small = static_cast<unsigned>(whole);
        if (small >= 100) {
            *out++ = static_cast<char>('0' + small / 100);
            out = WriteTwoDigits(out, small % 100);
        } else if (small >= 10) {
            out = WriteTwoDigits(out, small);
        } else {
            *out++ = static_cast<char>('0' + small);
        }
    } else if (whole < 100000000) {
        char digits[16];
        const std::uint64_t eight = EightDigits(static_cast<std::uint32_t>(whole));
        std::memcpy(digits, &eight, 8);
        const int count = DigitCount(whole);
        std::memcpy(out, digits + 8 - count, 8);
        out += count;
    } else {
        return nullptr;
    }
    *out++ = '.';
    const auto fraction = static_cast<std::uint32_t>(rounded - whole * kScale);
    if constexpr (Decimals == 1) {
        *out++ = static_cast<char>('0' + fraction);
    } else if constexpr (Decimals == 2) {
        out = WriteTwoDigits(out, fraction);
    } else {
        // Eight digits, leading zeros included, of which the last are the fraction's.
        char digits[16];
        const std::uint64_t eight = EightDigits(fraction);
        std::memcpy(digits, &eight, 8);
        std::memcpy(out, digits + 8 - Decimals, 8);
        out += Decimals;
    }
    return out;
}

// Any number without the 18-digit text (ScaledAndRounded). Returns nullptr
// when the exact path must decide.
char* FormatScaled(char* out, double value, int decimals)
{
    const std::optional<std::uint64_t> scaled = ScaledAndRounded(value, decimals);
    if (!scaled)
        return nullptr;
    const std::uint64_t rounded = *scaled;

    // All sixteen digits (rounded < 10^16), leading zeros included, then as
    // many of them as the number has, at least one before the point.
    char digits[40];
    constexpr std::uint64_t kEightZeros = 0x3030303030303030u;
    const std::uint64_t high =
        rounded < 100000000 ? kEightZeros : EightDigits(static_cast<std::uint32_t>(rounded / 100000000));
    const std::uint64_t low = EightDigits(static_cast<std::uint32_t>(rounded % 100000000));
    std::memcpy(digits, &high, 8);
    std::memcpy(digits + 8, &low, 8);
    char* const digitsEnd = digits + 16;
    const int length = std::max(DigitCount(rounded), decimals + 1);
    const char* const first = digitsEnd - length;
    if (value < 0 && rounded != 0)
        *out++ = '-';
    // Sixteen bytes at a time, which needs no call: both parts are shorter,
    // and the caller's buffer has room past the text.
    const int integerDigits = length - decimals;
    std::memcpy(out, first, 16);
    out += integerDigits;
    if (decimals > 0) {
        *out++ = '.';
        std::memcpy(out, first + integerDigits, 16);
        out += decimals;
    }
    return out;
}

// Every number but the common ones, out of the way of their path.
[[gnu::noinline]] char* FormatAnyFixed(char* out, double value, int decimals)
{
    if (!std::isfinite(value))
        return WriteSpecial(out, value);
    if (char* end = FormatScaled(out, value, decimals))
        return end;
    return FormatFromDigits(out, value, decimals);
}

} // namespace

char* FormatFixed(char* out, double value, int decimals)
{
    if (value == 0 && decimals >= 0 && decimals <= 8) { // a flattened altitude; -0 too, as no minus is written
        std::memcpy(out, "0.00000000", 10);
        return out + (decimals == 0 ? 1 : 2 + decimals);
    }
    // The program's own numbers, below 10^8: KML altitudes, POT altitudes,
    // KML angles.
    if (decimals == 1 || decimals == 2 || decimals == 8) {
        if (const std::optional<std::uint64_t> scaled = ScaledAndRounded(value, decimals)) {
            const bool minus = value < 0 && *scaled != 0;
            *out = '-'; // overwritten by the first digit where there is no sign
            char* const digits = out + minus;
            char* end = decimals == 8 ? WriteBelowHundredMillion<8>(digits, *scaled)
                : decimals == 2       ? WriteBelowHundredMillion<2>(digits, *scaled)
                                      : WriteBelowHundredMillion<1>(digits, *scaled);
            if (end)
                return end;
        }
    }
    return FormatAnyFixed(out, value, decimals);
}

std::string FormatFixed(double value, int decimals)
{
    char buffer[kMaxFixedLength];
    return std::string(buffer, FormatFixed(buffer, value, decimals));
}

} // namespace wayfold
