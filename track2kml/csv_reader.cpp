#include "runtime/numbers.h"
#include "track2kml/record_readers.h"

namespace wayfold {

// 502834567,128834567,Home
//  1 longitude and 2 latitude in milliseconds of arc (a sign gives west or south)
//  3 name; "," and " " both end a field, so a blank after a comma shifts the columns
void ReadCsvRecord(TPaddedView line, const TRecordContext& context, TRecordPoint& point)
{
    int field = 0;
    std::size_t fieldStart = 0;
    for (std::size_t i = 0; i <= line.size() && field < 3; ++i) {
        // the appended "," ends the last field
        if (i < line.size() && line[i] != ',' && line[i] != ' ')
            continue;
        ++field;
        const TPaddedView text = line.substr(fieldStart, i - fieldStart);
        fieldStart = i + 1;
        if (text.empty())
            continue;
        switch (field) {
        case 1:
            point.Longitude = ParseRealInLine(text, context.DecimalSeparator) / 3600 / 1000;
            point.HasLongitude = true;
            break;
        case 2:
            point.Latitude = ParseRealInLine(text, context.DecimalSeparator) / 3600 / 1000;
            point.HasLatitude = true;
            break;
        case 3:
            point.Name.assign(text);
            break;
        }
    }
}

} // namespace wayfold
