// Each record reader on one line, with a point carried over from a line before.
#include "runtime/errors.h"
#include "track2kml/nmea_reader.h"
#include "track2kml/record_readers.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    using namespace wayfold;
    auto carried = [] {
        TTrackPoint point;
        point.South = true;
        point.West = true;
        point.Latitude = 35.5;
        point.Longitude = 139.5;
        point.ResetForLine();
        return point;
    };
    for (const bool hasGgaOrGns : {false, true}) {
        TTrackPoint point = carried();
        try {
            ReadNmeaSentence(line, {.HasGgaOrGns = hasGgaOrGns}, point);
        } catch (const ConversionError&) {
        }
    }
    for (const char separator : {'.', ','}) {
        TTrackPoint point = carried();
        try {
            ReadRawRecord(line, {.DecimalSeparator = separator}, point);
        } catch (const ConversionError&) {
        }
        point = carried();
        try {
            ReadCsvRecord(line, {.DecimalSeparator = separator}, point);
        } catch (const ConversionError&) {
        }
    }
    TTrackPoint point = carried();
    try {
        ReadPotRecord(line, {}, point);
    } catch (const ConversionError&) {
    }
    return 0;
}
