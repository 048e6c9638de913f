#include "kml/track_time.h"

#include <algorithm>

namespace wayfold {
namespace {

// Howard Hinnant's days_from_civil / civil_from_days: exact for every year
// a track can hold, without the C library's time zone.
struct TCivil {
    std::int64_t Year;
    int Month;
    int Day;
};

TCivil CivilFromDays(std::int64_t days)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthShifted = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * monthShifted + 2) / 5 + 1);
    const int month = static_cast<int>(monthShifted < 10 ? monthShifted + 3 : monthShifted - 9);
    return {yearOfEra + era * 400 + (month <= 2), month, day};
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

char* Digits(char* out, std::int64_t value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

} // namespace

void TTrackTime::SetFraction(std::string_view digits)
{
    FractionDigits = static_cast<std::uint8_t>(std::min(digits.size(), kMaxFractionDigits));
    std::copy_n(digits.begin(), FractionDigits, Fraction);
}

std::strong_ordering TTrackTime::operator<=>(const TTrackTime& other) const
{
    if (Seconds != other.Seconds)
        return Seconds <=> other.Seconds;
    for (std::size_t i = 0; i < kMaxFractionDigits; ++i) {
        const char mine = i < FractionDigits ? Fraction[i] : '0';
        const char theirs = i < other.FractionDigits ? other.Fraction[i] : '0';
        if (mine != theirs)
            return mine <=> theirs;
    }
    return std::strong_ordering::equal;
}

std::optional<std::int64_t> DayNumber(int year, int month, int day)
{
    static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1)
        return std::nullopt;
    if (day > kDaysInMonth[month - 1] + (month == 2 && IsLeapYear(year)))
        return std::nullopt;
    const std::int64_t y = year - (month <= 2);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

char* FormatTrackTime(char* out, const TTrackTime& time)
{
    std::int64_t days = time.Seconds / kSecondsPerDay;
    std::int64_t second = time.Seconds % kSecondsPerDay;
    if (second < 0) {
        second += kSecondsPerDay;
        --days;
    }
    const TCivil date = CivilFromDays(days);
    std::int64_t year = date.Year;
    if (year < 0) {
        *out++ = '-';
        year = -year;
    }
    out = Digits(out, year, year > 9999 ? (year > 99999 ? 6 : 5) : 4);
    *out++ = '-';
    out = Digits(out, date.Month, 2);
    *out++ = '-';
    out = Digits(out, date.Day, 2);
    *out++ = 'T';
    out = Digits(out, second / 3600, 2);
    *out++ = ':';
    out = Digits(out, second / 60 % 60, 2);
    *out++ = ':';
    out = Digits(out, second % 60, 2);
    if (time.FractionDigits > 0) {
        *out++ = '.';
        out = std::copy_n(time.Fraction, time.FractionDigits, out);
    }
    *out++ = 'Z';
    return out;
}

} // namespace wayfold
