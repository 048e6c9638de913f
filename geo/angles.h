// The packed degree-and-minute notations of NMEA and RAW logs, unpacked into
// decimal degrees. Hemispheres are the readers' business; both functions are
// odd, since the degrees are truncated toward zero.
#pragma once

namespace wayfold {

// ddmm.mmmm or dddmm.mmmm: degrees x 100 + minutes.
double NmeaToDegrees(double value);

// The RAW log's packing: degrees x 10000 + minutes x 100.
double RawToDegrees(double value);

} // namespace wayfold
