#include "track2kml/conversion_run.h"

#include "conversion/conversion_frame.h"
#include "conversion/file_code_page.h"
#include "geo/datum_shift.h"
#include "runtime/code_page.h"
#include "runtime/errors.h"
#include "runtime/numbers.h"
#include "runtime/text.h"
#include "runtime/text_reader.h"
#include "kml/kml_writer.h"
#include "track2kml/nmea_clock.h"
#include "track2kml/nmea_reader.h"
#include "track2kml/nmea_sentences.h"
#include "track2kml/record_readers.h"

#include <cmath>
#include <optional>

namespace wayfold {
namespace {

constexpr std::string_view kCsvHeader = "経度[";
// No record of a track log comes near this length: a longer line (a photo
// or an archive named .log) is passed over as it streams by, as a line with
// no position, so that no line can make the run hold it whole.
constexpr std::size_t kLongestRecordLine = 1 << 20;

struct TPreScan {
    bool HasGgaOrGns = false;
    double MinAltitude = 0;
    bool StoppedEarly = false;            // at the first GGA or GNS sentence (and, with times, the first date)
    std::optional<std::int64_t> FirstDay; // with times: the day of the log's first time of day
};

// What the record pass needs to know of the whole file first: whether it
// holds GGA or GNS sentences (RMC is read only where it does not) and, with
// altitudes kept, their lowest altitude. With altitudes flattened the first
// such sentence settles it; a log without any (RMC alone) is still read to
// its end. Only lines that can be sentences are looked at.
TPreScan PreScan(TDecodedLines& lines, bool flattenAltitudes, bool times)
{
    TPreScan result;
    bool haveAltitude = false;
    TFirstDateSearch dates;
    bool dated = !times;
    TPaddedView line;
    while (lines.NextBeginningWith('$', line)) {
        const TSentenceKind* kind = RecogniseSentence(line, lines.LineIsAscii(), !times);
        if (kind && !dated) {
            const TTimeFields fields = SentenceTimeFields(line, *kind);
            dates.Step(fields.Time, fields.Date, kind->DateMonthFirst);
            dated = dates.FirstDay().has_value();
            if (dated && flattenAltitudes && result.HasGgaOrGns) {
                result.StoppedEarly = true;
                break;
            }
        }
        if (!kind || !kind->IsGgaOrGns)
            continue;
        result.HasGgaOrGns = true;
        if (flattenAltitudes) {
            if (!dated)
                continue;
            result.StoppedEarly = true;
            break;
        }
        const auto altitudeText = SentenceField(line, *kind, TField::Altitude);
        if (altitudeText && !altitudeText->empty()) {
            const double altitude = ParseRealInLine(*altitudeText);
            if (!haveAltitude || altitude < result.MinAltitude)
                result.MinAltitude = altitude;
            haveAltitude = true;
        }
    }
    result.FirstDay = dates.FirstDay();
    return result;
}

// Which reader takes a line: the first row whose test the line passes.
struct TRecordKind {
    bool (*Takes)(TPaddedView line, const TRecordContext& context);
    void (*Read)(TPaddedView line, const TRecordContext& context, TRecordPoint& point);
};

bool IsSentence(TPaddedView line, const TRecordContext&) { return !line.empty() && line[0] == '$'; }
bool IsRawRecord(TPaddedView line, const TRecordContext&) { return line.starts_with("RAW"); }
bool InCsvTable(TPaddedView, const TRecordContext& context) { return context.CsvTable; }
bool AnyLine(TPaddedView, const TRecordContext&) { return true; }

constexpr TRecordKind kRecordKinds[] = {
    {IsSentence, ReadNmeaSentence},
    {IsRawRecord, ReadRawRecord},
    {InCsvTable, ReadCsvRecord},
    {AnyLine, ReadPotRecord},
};

void ReadRecord(TPaddedView line, const TRecordContext& context, TRecordPoint& point)
{
    for (const TRecordKind& kind : kRecordKinds) {
        if (kind.Takes(line, context)) {
            kind.Read(line, context, point);
            return;
        }
    }
}

// Lifts the point so that the file's lowest GGA or GNS altitude is 0 m. A
// lift that takes an altitude past the largest double refuses it, quoting its text
// read again from the line (only GGA, GNS and POT lines carry one), as no
// reader keeps it. Out of the record loop, whose code the check would slow
// even for files that need no lift.
[[gnu::noinline]] void LiftAltitude(TRecordPoint& point, double minAltitude, TPaddedView line,
                                    const TRecordContext& context)
{
    point.Altitude -= minAltitude;
    if (std::isfinite(point.Altitude))
        return;
    if (!IsSentence(line, context))
        ThrowAltitudeLiftedTooFar(PotAltitudeField(line));
    const TSentenceKind* kind = RecogniseSentence(line, context.LineIsAscii, context.HasGgaOrGns);
    ThrowAltitudeLiftedTooFar(kind ? SentenceField(line, *kind, TField::Altitude).value_or(TPaddedView())
                                   : std::string_view());
}

// A track log's reading: the pre-scan, then the records, each position
// written to the document as it is read.
class TTrackReading : public TFormatReading {
public:
    TTrackReading(const TInputFile& file, const TConversionOptions& options, const TConversionHost& host,
                  const TEnvironment& environment)
        : file_(file), options_(options), host_(host), environment_(environment)
    {
    }

    // Times were asked for and the log has no date.
    std::vector<std::string> Notices(TConversionOutcome outcome) const override
    {
        if (outcome == TConversionOutcome::Converted && lacksTimes_)
            return {std::string(messages::kNoTimes)};
        return {};
    }

    TTextReading Reading(TTextReading reading) const override
    {
        reading.LongestLine = kLongestRecordLine;
        return reading;
    }
    int Passes() const override { return 2; }

    bool Read(TDecodedLines& lines, TFrameOutput& output, TProgressMeter& progress) override
    {
        const TPreScan facts = PreScan(lines, options_.FlattenAltitudes, options_.WriteTimes);
        lacksTimes_ = options_.WriteTimes && !facts.FirstDay;
        const bool times = options_.WriteTimes && !lacksTimes_;
        std::optional<TNmeaClock> clock;
        if (times)
            clock.emplace(facts.FirstDay);
        if (facts.StoppedEarly)
            progress.SkipRestOfPass();
        lines.Rewind();
        progress.StartPass(1);

        TPaddedView line;
        TRecordContext context{facts.HasGgaOrGns, environment_.Locale.DecimalSeparator};
        if (clock)
            context.Clock = &*clock;
        if (lines.Next(line) && line.starts_with(kCsvHeader))
            context.CsvTable = true;
        else
            lines.Rewind();

        TKmlDocument document(output.Open(), options_.Form, times, &host_);
        std::string scratch;
        document.WriteHead(environment_.FileNameCodePage.Decode(file_.DocumentName(), scratch));

        TRecordPoint point;
        while (lines.Next(line)) {
            context.LineIsAscii = lines.LineIsAscii();
            point.ResetForLine();
            ReadRecord(line, context, point);

            if (!point.HasLatitude || !point.HasLongitude)
                continue;
            if (facts.MinAltitude < 0)
                LiftAltitude(point, facts.MinAltitude, line, context);
            if (options_.FlattenAltitudes)
                point.Altitude = 0;
            if (options_.ShiftTokyoDatum)
                ShiftTokyoToWgs(point.Latitude, point.Longitude);
            if (options_.Form == TDisplayForm::Point)
                ComposeModeLabel(point);
            document.WritePoint(point);
        }
        document.WriteTail();
        lacksTimes_ = lacksTimes_ || (times && !document.FirstTime());
        return document.PointCount() > 0;
    }

private:
    const TInputFile& file_;
    const TConversionOptions& options_;
    const TConversionHost& host_;
    const TEnvironment& environment_;
    bool lacksTimes_ = false;
};

std::unique_ptr<TFormatReading> MakeTrackReading(const TInputFile& file, const TConversionOptions& options,
                                                 TConversionHost& host, const TEnvironment& environment)
{
    return std::make_unique<TTrackReading>(file, options, host, environment);
}

} // namespace

constinit const TFormat kTrackLogToKml{kKmlOutput, MakeTrackReading};

} // namespace wayfold
