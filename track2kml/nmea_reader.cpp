#include "track2kml/nmea_reader.h"

#include "geo/angles.h"
#include "runtime/numbers.h"
#include "track2kml/nmea_clock.h"
#include "track2kml/nmea_sentences.h"

namespace wayfold {
namespace {

// A one-letter field that is `letter` in either case.
bool IsLetter(std::string_view field, char letter) { return field.size() == 1 && (field[0] | 0x20) == letter; }

void Apply(TField kind, TPaddedView field, TRecordPoint& point)
{
    switch (kind) {
    case TField::None:
    case TField::Time: // read by the clock
    case TField::Date:
        break;
    case TField::Status:
        point.StatusText.assign(1, ',');
        point.StatusText.append(field);
        break;
    case TField::Latitude:
        point.Latitude = ParseRealInLine(field);
        point.HasLatitude = true;
        break;
    case TField::NorthSouth:
        point.South = IsLetter(field, 's');
        break;
    case TField::Longitude:
        point.Longitude = ParseRealInLine(field);
        point.HasLongitude = true;
        break;
    case TField::EastWest:
        point.West = IsLetter(field, 'w');
        break;
    case TField::Mode:
        point.ModeText.assign(field);
        break;
    case TField::Altitude:
        point.Altitude = ParseRealInLine(field);
        break;
    }
}

// An RMC sentence of a log read by its GGA or GNS sentences: its date and
// time date the positions around it.
void StepClock(TPaddedView line, const TRecordContext& context)
{
    const TSentenceKind* layout = RecogniseSentence(line, context.LineIsAscii, false);
    if (!layout)
        return;
    std::string_view timeField;
    std::string_view dateField;
    WalkSentence(line, *layout, [&](TField field, TPaddedView text) {
        if (field == TField::Time)
            timeField = text;
        else if (field == TField::Date)
            dateField = text;
        return true;
    });
    context.Clock->Step(timeField, dateField, layout->DateMonthFirst);
}

} // namespace

void ReadNmeaSentence(TPaddedView line, const TRecordContext& context, TRecordPoint& point)
{
    const TSentenceKind* layout = RecogniseSentence(line, context.LineIsAscii, context.HasGgaOrGns);
    if (!layout) {
        if (context.Clock && context.HasGgaOrGns)
            StepClock(line, context);
        return;
    }

    std::string_view timeField;
    std::string_view dateField;
    WalkSentence(line, *layout, [&](TField field, TPaddedView text) {
        if (field == TField::Time)
            timeField = text;
        else if (field == TField::Date)
            dateField = text;
        else if (!text.empty())
            Apply(field, text, point);
        return true;
    });

    if (point.HasLatitude && point.HasLongitude) {
        point.Latitude = NmeaToDegrees(point.Latitude);
        if (point.South)
            point.Latitude *= -1;
        point.Longitude = NmeaToDegrees(point.Longitude);
        if (point.West)
            point.Longitude *= -1;
    }
    if (context.Clock)
        point.Time = context.Clock->Step(timeField, dateField, layout->DateMonthFirst);
}

} // namespace wayfold
