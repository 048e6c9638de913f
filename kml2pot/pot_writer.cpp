#include "kml2pot/pot_writer.h"

#include "runtime/fixed_format.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace wayfold {

void TCountText::Increment()
{
    std::size_t at = length_;
    while (at > 0 && digits_[at - 1] == '9')
        digits_[--at] = '0';
    if (at > 0) {
        ++digits_[at - 1];
    } else { // 99 becomes 100
        std::memmove(digits_ + 1, digits_, length_++);
        digits_[0] = '1';
    }
}

char* TCountText::Write(char* out) const
{
    std::memcpy(out, digits_, kMaxLength); // all of it, which needs no call
    return out + length_;
}

TPotRecordWriter::TPotRecordWriter(TOutputFile& output, const TEnvironment& environment, bool withTime)
    : output_(output), clock_(environment), withTime_(withTime)
{
}

const std::string& TClockText::Now()
{
    if (untilReading_-- != 0)
        return text_;
    untilReading_ = kRecordsPerReading - 1;
    const std::time_t now = environment_.Now();
    if (now != last_ || text_.empty()) {
        last_ = now;
        text_ = FormatClock(environment_.LocalTime(now), environment_.Locale.TimeSeparator);
    }
    return text_;
}

void TPotRecordWriter::Commit()
{
    committedSize_ = output_.Size();
    committedNumber_ = number_;
    committedAny_ = any_;
}

void TPotRecordWriter::Rollback()
{
    output_.Truncate(committedSize_);
    number_ = committedNumber_;
    any_ = committedAny_;
}

void TPotRecordWriter::Add(const TKmlPoint& point)
{
    char line[6 * kMaxFixedLength + 64];
    char* p = Append(line, "ORD=POI/tex=");
    number_.Increment();
    any_ = true;
    p = number_.Write(p);
    p = Append(p, "/ido=");
    p = FormatPotAngle(p, point.Latitude);
    p = Append(p, "/kei=");
    p = FormatPotAngle(p, point.Longitude);
    p = Append(p, "/alt=");
    p = FormatFixed(p, point.Altitude, 2);
    if (withTime_) {
        p = Append(p, "/adr=1/ptime=");
        std::memcpy(p, clock_.Now().data(), TClockText::kLength); // one word
        p += TClockText::kLength;
    }
    p = Append(p, "\r\n"); // all ASCII: the same bytes in every code page
    output_.Write(std::string_view(line, p - line));
}

char* TPotRecordWriter::Append(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

char* FormatPotAngle(char* out, double degrees)
{
    if (degrees < 0) {
        *out++ = '-';
        degrees = -degrees;
    }

    // The common angle, below 1000 degrees, whose tenths of a second double
    // precision rounds as the fixed-point text would: digits by hand. Below
    // 1000 a conversion to an integer truncates as std::trunc does.
    if (degrees < 1000) {
        const auto wholeDegrees = static_cast<unsigned>(degrees);
        const double minutesExact = (degrees - wholeDegrees) * 60;
        const auto minutes = static_cast<unsigned>(minutesExact);
        const double seconds = (minutesExact - minutes) * 60;
        if (const std::optional<std::uint64_t> tenths = ScaledAndRounded(seconds, 1)) {
            if (wholeDegrees >= 100) {
                *out++ = static_cast<char>('0' + wholeDegrees / 100);
                out = WriteTwoDigits(out, wholeDegrees % 100);
            } else if (wholeDegrees >= 10) {
                out = WriteTwoDigits(out, wholeDegrees);
            } else {
                *out++ = static_cast<char>('0' + wholeDegrees);
            }
            *out++ = '\'';
            out = WriteTwoDigits(out, minutes);
            *out++ = '\'';
            const auto secondsTenths = static_cast<unsigned>(*tenths); // at most 600
            out = WriteTwoDigits(out, secondsTenths / 10);
            *out++ = '\'';
            *out++ = static_cast<char>('0' + secondsTenths % 10);
            *out++ = '\'';
            return out;
        }
    }

    const double whole = std::trunc(degrees);
    const double minutesExact = (degrees - whole) * 60;
    const double minutes = std::trunc(minutesExact);
    const double seconds = (minutesExact - minutes) * 60;

    // Seconds to one decimal, halves away from zero, as the fixed-point text
    // has them; 59.96 gives 60.0, and nothing is carried into the minutes.
    char rounded[kMaxFixedLength];
    const char* roundedEnd = FormatFixed(rounded, seconds, 1);
    const std::size_t secondsLength = roundedEnd - rounded - 2;

    if (whole < 1e15)
        out = std::to_chars(out, out + 24, static_cast<long long>(whole)).ptr;
    else
        out = FormatFixed(out, whole, 0);
    *out++ = '\'';
    out = WriteTwoDigits(out, static_cast<unsigned>(minutes));
    *out++ = '\'';
    if (secondsLength < 2)
        *out++ = '0';
    std::memcpy(out, rounded, secondsLength);
    out += secondsLength;
    *out++ = '\'';
    *out++ = roundedEnd[-1];
    *out++ = '\'';
    return out;
}

std::string FormatPotAngle(double degrees)
{
    char text[2 * kMaxFixedLength];
    return std::string(text, FormatPotAngle(text, degrees));
}

} // namespace wayfold
