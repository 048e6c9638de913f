// Fixed-point text of a double, as every number the program writes is spelled:
// "." always, no grouping, no plus sign, a leading "-" for negative values, and
// halves rounded away from zero judged on the value's first 18 significant
// decimal digits. A value that rounds to zero is written without a minus sign.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

namespace wayfold {

// Longest text FormatFixed can write for `decimals` up to 18.
inline constexpr int kMaxFixedLength = 330;

// A value below 100 as two digits at `out`; returns the end.
inline char* WriteTwoDigits(char* out, unsigned value)
{
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    std::memcpy(out, kPairs + 2 * value, 2);
    return out + 2;
}

// Writes at `out`, which has room for kMaxFixedLength characters (it may use
// them all), and returns the end. Infinite and NaN values are written as
// "INF", "-INF" and "NAN".
char* FormatFixed(char* out, double value, int decimals);

std::string FormatFixed(double value, int decimals);

// The digits FormatFixed writes for |value|, as one integer (the value's
// magnitude times 10^decimals, rounded), where double precision decides the
// rounding: the error of the scaling, plus the distance between the value
// and its 18-digit decimal, stays below 4e-16 of the scaled value. None when
// the fraction lies that close to one half, or the magnitude reaches 10^15.
// Inline, as the callers on the hot path pass a constant `decimals`.
inline std::optional<std::uint64_t> ScaledAndRounded(double value, int decimals)
{
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (decimals < 0 || decimals >= static_cast<int>(std::size(kPowersOfTen)))
        return std::nullopt;
    const double scaled = std::fabs(value) * kPowersOfTen[decimals];
    if (!(scaled < 1e15))
        return std::nullopt;
    const auto whole = static_cast<std::int64_t>(scaled); // signed: one instruction each way
    const double fraction = scaled - static_cast<double>(whole);
    if (std::fabs(fraction - 0.5) <= scaled * 4e-16 + 1e-300)
        return std::nullopt;
    return static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
}

} // namespace wayfold
