/*
 * Turns dateTime text into seconds since 1970 and seconds back into text, with calendar arithmetic
 * of its own. Reading checks the shape of the text, gets the day from DayNumber, then adds the
 * time of day and takes off the zone's offset. Writing splits the seconds into day and time of day
 * and gets the date from CivilFromDays, the inverse of DayNumber. A TTimeText keeps the last date
 * it wrote, so times of one day in a row cost only their clock digits.
 */
#include "kml/track_time.h"

#include <algorithm>
#include <cstring>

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
    // Rounds down for negative days too: -1 gives era -1, where plain division would give 0 and a
    // negative dayOfEra.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing by 365. The last term holds the era's final day,
    // 146096, in year 399 instead of 400.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthShifted = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * monthShifted + 2) / 5 + 1);
    const int month = static_cast<int>(monthShifted < 10 ? monthShifted + 3 : monthShifted - 9);
    // Years here begin in March, so January and February belong to the next calendar year. Day 0
    // comes out as shifted year 1969, month 10, hence 1970-01-01.
    return {yearOfEra + era * 400 + (month <= 2), month, day};
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

char* TwoDigits(char* out, std::int64_t value)
{
    out[0] = static_cast<char>('0' + value / 10);
    out[1] = static_cast<char>('0' + value % 10);
    return out + 2;
}

char* Digits(char* out, std::int64_t value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

} // namespace

std::strong_ordering TTrackTime::operator<=>(const TTrackTime& other) const
{
    if (Seconds != other.Seconds)
        return Seconds <=> other.Seconds;
    for (std::size_t i = 0; i < kMaxFractionDigits; ++i) {
        // A missing digit counts as zero, so .5 equals .50 and comes before .51.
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
    // Must come before the table lookup, which month - 1 indexes.
    if (month < 1 || month > 12 || day < 1)
        return std::nullopt;
    if (day > kDaysInMonth[month - 1] + (month == 2 && IsLeapYear(year)))
        return std::nullopt;
    // Counting from March puts the leap day last in its year. 1970-01-01 becomes year 1969, day
    // 306: 4 * 146097 + 135080 - 719468 = 0.
    const std::int64_t y = year - (month <= 2);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

std::optional<TTrackTime> ReadXmlDateTime(std::string_view text)
{
    // YYYY-MM-DDThh:mm:ss
    constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd";
    if (text.size() < kShape.size())
        return std::nullopt;
    // number() below does not check its characters; it relies on this loop having found digits
    // there.
    for (std::size_t i = 0; i < kShape.size(); ++i)
        if (kShape[i] == 'd' ? !IsDigit(text[i]) : text[i] != kShape[i])
            return std::nullopt;
    const auto number = [&](std::size_t at, std::size_t digits) {
        int value = 0;
        for (std::size_t i = at; i < at + digits; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    const int hours = number(11, 2), minutes = number(14, 2), seconds = number(17, 2);
    const bool endOfDay = hours == 24 && minutes == 0 && seconds == 0; // 24:00:00 is the next midnight
    if ((hours > 23 && !endOfDay) || minutes > 59 || seconds > 59)
        return std::nullopt;
    const std::optional<std::int64_t> day = DayNumber(number(0, 4), number(5, 2), number(8, 2));
    if (!day)
        return std::nullopt;
    std::size_t at = kShape.size();
    std::string_view fraction;
    if (at < text.size() && text[at] == '.') {
        const std::size_t start = ++at;
        while (at < text.size() && IsDigit(text[at]))
            ++at;
        if (at == start)
            return std::nullopt;
        fraction = text.substr(start, at - start);
        // 24:00:00.000 is still midnight; 24:00:00.5 is refused.
        if (endOfDay && fraction.find_first_not_of('0') != std::string_view::npos)
            return std::nullopt;
    }
    std::int64_t offset = 0; // of the zone, in seconds east of UTC
    // All that is left must be the zone, so trailing characters, even a blank, refuse the text.
    const std::string_view zone = text.substr(at);
    if (zone == "Z") {
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && IsDigit(zone[1]) && IsDigit(zone[2])
               && zone[3] == ':' && IsDigit(zone[4]) && IsDigit(zone[5])) {
        const int zoneHours = (zone[1] - '0') * 10 + (zone[2] - '0');
        const int zoneMinutes = (zone[4] - '0') * 10 + (zone[5] - '0');
        // +14:00 is the furthest zone taken; +14:01 is refused.
        if (zoneMinutes > 59 || zoneHours * 60 + zoneMinutes > 14 * 60)
            return std::nullopt;
        offset = (zone[0] == '-' ? -1 : 1) * (zoneHours * 3600 + zoneMinutes * 60);
    } else if (!zone.empty()) {
        return std::nullopt;
    }
    TTrackTime time;
    // An hour of 24 carries into the next day by itself. East of UTC the clock is ahead, so
    // 09:30:05+09:00 gives 00:30:05 UTC.
    time.Seconds = *day * kSecondsPerDay + hours * 3600 + minutes * 60 + seconds - offset;
    time.SetFraction(fraction);
    return time;
}

char* TTimeText::Format(char* out, const TTrackTime& time)
{
    std::int64_t days = time.Seconds / kSecondsPerDay;
    std::int64_t second = time.Seconds % kSecondsPerDay;
    // Division truncates toward zero: -1 second gives day 0 and second -1, mended here to day -1
    // and 86399, or 1969-12-31T23:59:59Z.
    if (second < 0) {
        second += kSecondsPerDay;
        --days;
    }
    // The length tells an empty cache, since day_ starts at 0, itself a real day.
    if (dateLength_ == 0 || days != day_) {
        const TCivil date = CivilFromDays(days);
        std::int64_t year = date.Year;
        char* end = date_;
        if (year < 0) {
            *end++ = '-';
            year = -year;
        }
        // A zone west of UTC can carry 9999-12-31 into year 10000.
        end = Digits(end, year, year > 9999 ? 5 : 4); // a reading's years have four digits
        *end++ = '-';
        end = Digits(end, date.Month, 2);
        *end++ = '-';
        end = Digits(end, date.Day, 2);
        *end++ = 'T';
        dateLength_ = static_cast<std::size_t>(end - date_);
        day_ = days;
    }
    if (dateLength_ == 11) // a four-digit year: copied whole, without a library call
        std::memcpy(out, date_, 11);
    else
        std::memcpy(out, date_, dateLength_);
    out += dateLength_;
    out = TwoDigits(out, second / 3600);
    *out++ = ':';
    out = TwoDigits(out, second / 60 % 60);
    *out++ = ':';
    out = TwoDigits(out, second % 60);
    if (time.FractionDigits > 0) {
        *out++ = '.';
        // Only FractionDigits of them count: the Z and the caller's text go over the rest.
        std::memcpy(out, time.Fraction, sizeof time.Fraction); // all nine: there is room, and no call
        out += time.FractionDigits;
    }
    *out++ = 'Z';
    return out;
}

char* FormatTrackTime(char* out, const TTrackTime& time) { return TTimeText().Format(out, time); }

} // namespace wayfold
