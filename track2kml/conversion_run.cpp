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
    bool StoppedEarly = false;            // at the first GGA or GNS sentence (and, with times, the first date)
    std::optional<std::int64_t> FirstDay; // with times: the day of the log's first time of day
};

// What the record pass needs to know of the whole file first: whether it
// holds GGA or GNS sentences (RMC is read only where it does not) and, with
// times, the day of its first time. The first such sentence (and date)
// settles it; a log without any (RMC alone) is still read to its end. Only
// lines that can be sentences are looked at.
TPreScan PreScan(TDecodedLines& lines, bool times)
{
    TPreScan result;
    TFirstDateSearch dates;
    bool dated = !times;
    TPaddedView line;
    while (lines.NextBeginningWith('$', line)) {
        const TSentenceKind* kind = RecogniseSentence(line, lines.LineIsAscii(), !times);
        if (kind && !dated) {
            const TTimeFields fields = SentenceTimeFields(line, *kind);
            dates.Step(fields.Time, fields.Date, kind->DateMonthFirst);
            dated = dates.FirstDay().has_value();
        }
        if (kind && kind->IsGgaOrGns)
            result.HasGgaOrGns = true;
        if (result.HasGgaOrGns && dated) {
            result.StoppedEarly = true;
            break;
        }
    }
    result.FirstDay = dates.FirstDay();
    return result;
}

// The lowest altitude of the file's GGA and GNS sentences, read to its end,
// raising the number error of the first such altitude that is no number; 0
// where there is none.
double LowestSentenceAltitude(TDecodedLines& lines)
{
    double lowest = 0;
    bool haveAltitude = false;
    TPaddedView line;
    while (lines.NextBeginningWith('$', line)) {
        const TSentenceKind* kind = RecogniseSentence(line, lines.LineIsAscii(), true);
        if (!kind || !kind->IsGgaOrGns)
            continue;
        const auto altitudeText = SentenceField(line, *kind, TField::Altitude);
        if (altitudeText && !altitudeText->empty()) {
            const double altitude = ParseRealInLine(*altitudeText);
            if (!haveAltitude || altitude < lowest)
                lowest = altitude;
            haveAltitude = true;
        }
    }
    return lowest;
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
// written to the document as it is read. With altitudes kept, the lowest
// GGA or GNS altitude is found on the way; most logs never go below 0 m and
// are read once, and one that does is read again, lifted so that its lowest
// is 0 m.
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
        if (lift_ < 0) // read again, lifted: the pre-scan's facts hold
            return ReadRecords<false>(lines, output, facts_, lift_);
        const TPreScan facts = facts_ = PreScan(lines, options_.WriteTimes);
        if (facts.StoppedEarly)
            progress.SkipRestOfPass();
        lines.Rewind();
        progress.StartPass(1);
        if (options_.FlattenAltitudes)
            return ReadRecords<false>(lines, output, facts, 0);
        try {
            return ReadRecords<true>(lines, output, facts, 0);
        } catch (const ConversionError&) {
            // The error the file gives when its lowest altitude is known
            // first: a later altitude that is no number, or a lift that a
            // line before this one cannot take, comes before this one.
            lines.Rewind();
            const double lowest = LowestSentenceAltitude(lines);
            if (lowest < 0) {
                lines.Rewind();
                ReadRecords<false>(lines, output, facts, lowest);
            }
            throw;
        }
    }

    // Once, lifted by the lowest GGA or GNS altitude below 0 m that the first found.
    bool WantsSecondReading() const override { return !options_.FlattenAltitudes && lowest_ < 0 && lift_ >= 0; }
    void PrepareSecondReading() override { lift_ = lowest_; }

private:
    // The record pass, lifting every altitude by `lift` (0, or the lowest
    // below 0 m), and finding the lowest GGA or GNS altitude as it goes
    // where altitudes are kept.
    template <bool FindLowest>
    bool ReadRecords(TDecodedLines& lines, TFrameOutput& output, const TPreScan& facts, double lift)
    {
        lacksTimes_ = options_.WriteTimes && !facts.FirstDay;
        const bool times = options_.WriteTimes && !lacksTimes_;
        std::optional<TNmeaClock> clock;
        if (times)
            clock.emplace(facts.FirstDay);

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

        double lowest = 0;
        TRecordPoint point;
        while (lines.Next(line)) {
            context.LineIsAscii = lines.LineIsAscii();
            point.ResetForLine();
            ReadRecord(line, context, point);
            // Only GGA and GNS sentences give a sentence's point an
            // altitude; every line starts from 0 m.
            if (FindLowest && point.Altitude < lowest && IsSentence(line, context))
                lowest = point.Altitude;

            if (!point.HasLatitude || !point.HasLongitude)
                continue;
            if (lift < 0)
                LiftAltitude(point, lift, line, context);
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
        if (FindLowest)
            lowest_ = lowest;
        return document.PointCount() > 0;
    }

    const TInputFile& file_;
    const TConversionOptions& options_;
    const TConversionHost& host_;
    const TEnvironment& environment_;
    bool lacksTimes_ = false;
    TPreScan facts_;    // of the last reading
    double lowest_ = 0; // the lowest GGA or GNS altitude below 0 m of the last reading, or 0
    double lift_ = 0;   // what the reading lifts by: 0, then that lowest
};

std::unique_ptr<TFormatReading> MakeTrackReading(const TInputFile& file, const TConversionOptions& options,
                                                 TConversionHost& host, const TEnvironment& environment)
{
    return std::make_unique<TTrackReading>(file, options, host, environment);
}

} // namespace

constinit const TFormat kTrackLogToKml{kKmlOutput, MakeTrackReading};

} // namespace wayfold
