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
#include "track2kml/nmea_reader.h"
#include "track2kml/nmea_sentences.h"
#include "track2kml/record_readers.h"

#include <cmath>

namespace wayfold {
namespace {

constexpr std::string_view kCsvHeader = "経度[";
// No record of a track log comes near this length: a longer line (a photo
// or an archive named .log) is passed over as it streams by, as a line with
// no position, so that no line can make the run hold it whole.
constexpr std::size_t kLongestRecordLine = 1 << 20;

struct TPreScan {
    bool HasGgaOrGns = false;
    bool StoppedEarly = false; // at the first GGA or GNS sentence
};

// What the record pass needs to know of the whole file first: whether it
// holds GGA or GNS sentences (RMC is read only where it does not). The first
// such sentence settles it; a log without any (RMC alone) is still read to
// its end. Only lines that can be sentences are looked at.
TPreScan PreScan(TDecodedLines& lines)
{
    TPreScan result;
    TPaddedView line;
    while (lines.NextBeginningWith('$', line)) {
        const TSentenceKind* kind = RecogniseSentence(line, lines.LineIsAscii(), true);
        if (kind && kind->IsGgaOrGns) {
            result.HasGgaOrGns = true;
            result.StoppedEarly = true;
            break;
        }
    }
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
    void (*Read)(TPaddedView line, const TRecordContext& context, TTrackPoint& point);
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

void ReadRecord(TPaddedView line, const TRecordContext& context, TTrackPoint& point)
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
[[gnu::noinline]] void LiftAltitude(TTrackPoint& point, double minAltitude, TPaddedView line,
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
    TTrackReading(const TInputFile& file, const TConversionOptions& options, const TEnvironment& environment)
        : file_(file), options_(options), environment_(environment)
    {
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
        const TPreScan facts = facts_ = PreScan(lines);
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

    bool ReadsAgain() override
    {
        if (options_.FlattenAltitudes || lowest_ >= 0 || lift_ < 0)
            return false;
        lift_ = lowest_;
        return true;
    }

private:
    // The record pass, lifting every altitude by `lift` (0, or the lowest
    // below 0 m), and finding the lowest GGA or GNS altitude as it goes
    // where altitudes are kept.
    template <bool FindLowest>
    bool ReadRecords(TDecodedLines& lines, TFrameOutput& output, const TPreScan& facts, double lift)
    {
        TPaddedView line;
        TRecordContext context{facts.HasGgaOrGns, environment_.Locale.DecimalSeparator};
        if (lines.Next(line) && line.starts_with(kCsvHeader))
            context.CsvTable = true;
        else
            lines.Rewind();

        TKmlDocument document(output.Open(), options_.Form);
        std::string scratch;
        document.WriteHead(environment_.FileNameCodePage.Decode(file_.DocumentName(), scratch));

        double lowest = 0;
        TTrackPoint point;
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
            document.WritePoint(point);
        }
        document.WriteTail();
        if (FindLowest)
            lowest_ = lowest;
        return document.PointCount() > 0;
    }

    const TInputFile& file_;
    const TConversionOptions& options_;
    const TEnvironment& environment_;
    TPreScan facts_;    // of the last reading
    double lowest_ = 0; // the lowest GGA or GNS altitude below 0 m of the last reading, or 0
    double lift_ = 0;   // what the reading lifts by: 0, then that lowest
};

} // namespace

TConversionOutcome ConvertTrackToKml(const TInputFile& file, const TConversionOptions& options, TConversionHost& host,
                                     const TEnvironment& environment)
{
    TTrackReading reading(file, options, environment);
    return ConvertInFrame(file, kKmlOutput, reading, host, environment);
}

} // namespace wayfold
