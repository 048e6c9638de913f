// The angle notations of the track logs, unpacked into decimal degrees: the
// packed degree-and-minute notations of NMEA and RAW logs, and the POT files'
// D'M'S'F, which is also written. Hemispheres are the readers' business; the
// unpacking functions are odd, since the degrees are truncated toward zero.
#pragma once

#include <string>
#include <string_view>

namespace wayfold {

// ddmm.mmmm or dddmm.mmmm: degrees x 100 + minutes.
double NmeaToDegrees(double value);

// The RAW log's packing: degrees x 10000 + minutes x 100.
double RawToDegrees(double value);

// POT's D'M'S'F: whole degrees, minutes, seconds and the seconds' decimals,
// each ended by an apostrophe (35'39'29'9' is 35 degrees 39 minutes 29.9
// seconds). A negative angle is a minus sign and the notation of its
// magnitude.
struct TPotAngle {
    bool Complete = false; // false when the text ends before the fourth part
    double Degrees = 0;
};

// Reads the notation at the start of `text` (what follows "ido=" or "kei="),
// where "/" and the text's end also end a part. A minus sign on the degrees
// makes the whole angle negative; otherwise each part keeps its own sign.
// Raises ConversionError, quoting the part, where a part is no number.
TPotAngle ReadPotAngle(std::string_view text);

// Writes the notation with the seconds to one decimal, halves away from
// zero; seconds that round to 60.0 are not carried into the minutes.
std::string FormatPotAngle(double degrees);
// As above, written at `out` (room for 2 * kMaxFixedLength); returns the end.
char* FormatPotAngle(char* out, double degrees);

} // namespace wayfold
