// A position's time, as any reading gives it: seconds since 1970-01-01
// 00:00:00 UTC and the digits of a fraction of the second as its input
// wrote them. A reading that counts from another epoch adds the difference
// (a FIT file's seconds since 1989-12-31: kFitEpoch).
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace wayfold {

struct TTrackTime {
    std::int64_t Seconds = 0; // since 1970-01-01T00:00:00Z
    // The fraction's digits after the decimal point, as written; none: a
    // whole second. Digits past the ninth are dropped.
    static constexpr std::size_t kMaxFractionDigits = 9;
    std::uint8_t FractionDigits = 0;
    char Fraction[kMaxFractionDigits] = {};

    std::string_view FractionText() const { return {Fraction, FractionDigits}; }
    // Keeps `digits` (decimal digits only) as the fraction; inline, as every
    // NMEA fix of a timed log sets one.
    void SetFraction(std::string_view digits)
    {
        FractionDigits =
            static_cast<std::uint8_t>(digits.size() < kMaxFractionDigits ? digits.size() : kMaxFractionDigits);
        for (std::size_t i = 0; i < FractionDigits; ++i) // a few digits: no library call
            Fraction[i] = digits[i];
    }
    // Earlier or later, fractions compared as the numbers they are.
    std::strong_ordering operator<=>(const TTrackTime& other) const;
    bool operator==(const TTrackTime& other) const { return (*this <=> other) == 0; }
};

// 1989-12-31T00:00:00Z, where FIT files count their seconds from.
inline constexpr std::int64_t kFitEpoch = 631065600;
inline constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar; none
// for a day the month does not have (31 February) or a month past 12.
std::optional<std::int64_t> DayNumber(int year, int month, int day);

// An XML Schema dateTime ("2026-04-01T09:30:05Z", "…05.25+09:00", no zone
// taken as UTC; years of four digits); none for anything else.
std::optional<TTrackTime> ReadXmlDateTime(std::string_view text);

// "2026-04-01T09:30:05Z", or with the fraction as kept ("…05.25Z"): at
// `out`, which has room for kMaxTimeText characters; returns the end.
inline constexpr std::size_t kMaxTimeText = 32 + TTrackTime::kMaxFractionDigits;
char* FormatTrackTime(char* out, const TTrackTime& time);

// The same, for many times in a row: the date is worked out once a day.
class TTimeText {
public:
    char* Format(char* out, const TTrackTime& time);

private:
    std::int64_t day_ = 0;
    std::size_t dateLength_ = 0; // none yet
    char date_[16] = {};         // "2026-04-01T"
};

} // namespace wayfold
