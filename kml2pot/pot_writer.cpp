#include "kml2pot/pot_writer.h"

#include "kml2pot/kml_scanner.h"
#include "runtime/fixed_format.h"
#include "runtime/output_file.h"
#include "runtime/paths.h"

#include <charconv>
#include <cmath>
#include <sys/stat.h>

namespace wayfold {
namespace {

void AppendNumber(std::string& out, long long value, bool padToTwo)
{
    if (padToTwo && value < 10)
        out += '0';
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// Formats the time of day once per second, however many records share it.
class TClockText {
public:
    TClockText(const TEnvironment& environment) : environment_(environment) {}
    const std::string& Now()
    {
        const std::time_t now = environment_.Now();
        if (now != last_ || text_.empty()) {
            last_ = now;
            text_ = FormatClock(environment_.LocalTime(now), environment_.Locale.TimeSeparator);
        }
        return text_;
    }

private:
    const TEnvironment& environment_;
    std::time_t last_ = 0;
    std::string text_;
};

} // namespace

std::string FormatPotAngle(double degrees)
{
    std::string text;
    if (degrees < 0) {
        text += '-';
        degrees = -degrees;
    }
    const double whole = std::trunc(degrees);
    const double minutesExact = (degrees - whole) * 60;
    const double minutes = std::trunc(minutesExact);
    const double seconds = (minutesExact - minutes) * 60;

    // Seconds to one decimal, halves away from zero, as the fixed-point text has them.
    char tenthsText[kMaxFixedLength];
    const std::string_view rounded(tenthsText, FormatFixed(tenthsText, seconds, 1) - tenthsText);
    const std::string_view secondsText = rounded.substr(0, rounded.size() - 2);

    char number[kMaxFixedLength];
    text.append(number, FormatFixed(number, whole, 0));
    text += '\'';
    AppendNumber(text, static_cast<long long>(minutes), true);
    text += '\'';
    if (secondsText.size() < 2)
        text += '0';
    text += secondsText;
    text += '\'';
    text += rounded.back();
    text += '\'';
    return text;
}

TConversionOutcome ConvertKmlToPot(const std::string& path, TConversionHost& host,
                                   const TEnvironment& environment)
{
    const std::string outputPath = ChangeExtension(path, ".pot");
    struct stat info;
    if (::stat(outputPath.c_str(), &info) == 0) {
        std::string scratch;
        const std::string name(environment.CodePage.Decode(FileName(outputPath), scratch));
        if (!host.ConfirmOkCancel("Look",
                                  OverwritePromptText(name, " がすでに存在します.　上書きしますか？")))
            return TConversionOutcome::Declined;
    }

    const std::vector<TKmlPoint> points = ScanKmlCoordinates(path, environment.CodePage);
    const bool withTime = host.Options().StyleIndex == 0;

    TOutputFile output(outputPath);
    output.WriteLine(kPotHeader);
    TClockText clock(environment);
    std::string record;
    long long number = 0;
    for (const TKmlPoint& point : points) {
        record.assign("ORD=POI/tex=");
        AppendNumber(record, ++number, false);
        record += "/ido=";
        record += FormatPotAngle(point.Latitude);
        record += "/kei=";
        record += FormatPotAngle(point.Longitude);
        record += "/alt=";
        char altitude[kMaxFixedLength];
        record.append(altitude, FormatFixed(altitude, point.Altitude, 2));
        if (withTime) {
            record += "/adr=1/ptime=";
            record += clock.Now();
        }
        output.WriteLine(environment.CodePage.Encode(record));
    }
    output.Commit();
    return TConversionOutcome::Converted;
}

} // namespace wayfold
