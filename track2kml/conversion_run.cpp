#include "track2kml/conversion_run.h"

#include "conversion/file_code_page.h"
#include "conversion/messages.h"
#include "conversion/progress.h"
#include "geo/datum_shift.h"
#include "runtime/code_page.h"
#include "runtime/errors.h"
#include "runtime/numbers.h"
#include "runtime/output_file.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "runtime/text_reader.h"
#include "track2kml/kml_writer.h"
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
    bool StoppedEarly = false; // at the first GGA or GNS sentence
};

// What the record pass needs to know of the whole file first: whether it
// holds GGA or GNS sentences (RMC is read only where it does not) and, with
// altitudes kept, their lowest altitude. With altitudes flattened the first
// such sentence settles it; a log without any (RMC alone) is still read to
// its end. Only lines that can be sentences are looked at.
TPreScan PreScan(TDecodedLines& lines, bool flattenAltitudes)
{
    TPreScan result;
    bool haveAltitude = false;
    std::string_view line;
    while (lines.NextBeginningWith('$', line)) {
        const TSentenceKind* kind = RecogniseSentence(line, lines.LineIsAscii(), true);
        if (!kind || !kind->IsGgaOrGns)
            continue;
        result.HasGgaOrGns = true;
        if (flattenAltitudes) {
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
    return result;
}

// Which reader takes a line: the first row whose test the line passes.
struct TRecordKind {
    bool (*Takes)(std::string_view line, const TRecordContext& context);
    void (*Read)(std::string_view line, const TRecordContext& context, TTrackPoint& point);
};

bool IsSentence(std::string_view line, const TRecordContext&) { return !line.empty() && line[0] == '$'; }
bool IsRawRecord(std::string_view line, const TRecordContext&) { return line.starts_with("RAW"); }
bool InCsvTable(std::string_view, const TRecordContext& context) { return context.CsvTable; }
bool AnyLine(std::string_view, const TRecordContext&) { return true; }

constexpr TRecordKind kRecordKinds[] = {
    {IsSentence, ReadNmeaSentence},
    {IsRawRecord, ReadRawRecord},
    {InCsvTable, ReadCsvRecord},
    {AnyLine, ReadPotRecord},
};

void ReadRecord(std::string_view line, const TRecordContext& context, TTrackPoint& point)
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
[[gnu::noinline]] void LiftAltitude(TTrackPoint& point, double minAltitude, std::string_view line,
                                    const TRecordContext& context)
{
    point.Altitude -= minAltitude;
    if (std::isfinite(point.Altitude))
        return;
    if (!IsSentence(line, context))
        ThrowAltitudeLiftedTooFar(PotAltitudeField(line));
    const TSentenceKind* kind = RecogniseSentence(line, context.LineIsAscii, context.HasGgaOrGns);
    ThrowAltitudeLiftedTooFar(kind ? SentenceField(line, *kind, TField::Altitude).value_or(std::string_view())
                                   : std::string_view());
}

} // namespace

TConversionOutcome ConvertTrackToKml(const TInputFile& file, const TConversionOptions& options, TConversionHost& host,
                                     const TEnvironment& environment)
{
    const std::string outputPath = file.OutputPath(".kml");
    std::string scratch;

    if (const auto refused =
            RefusedReplacement(MayReplace(outputPath, messages::kTrackOverwriteCaption,
                                          messages::kTrackOverwriteQuestion, host, environment.FileNameCodePage)))
        return *refused;

    TTextReading reading = environment.Reading;
    reading.LongestLine = kLongestRecordLine;
    TTextReader input(file.Open(), reading);
    TProgressMeter progress(host, input, 2, environment);
    std::optional<TOutputFile> output;
    std::uint64_t points = 0;
    ReadInFileCodePage(input, environment, progress, [&](TDecodedLines& lines) {
        output.reset(); // a second reading writes afresh
        const TPreScan facts = PreScan(lines, options.FlattenAltitudes);
        if (facts.StoppedEarly)
            progress.SkipRestOfPass();
        lines.Rewind();
        progress.StartPass(1);

        std::string_view line;
        TRecordContext context{facts.HasGgaOrGns, environment.Locale.DecimalSeparator};
        if (lines.Next(line) && line.starts_with(kCsvHeader))
            context.CsvTable = true;
        else
            lines.Rewind();

        output.emplace(outputPath, environment.Output);
        TKmlDocument document(*output, options.Form);
        document.WriteHead(environment.FileNameCodePage.Decode(file.DocumentName(), scratch));

        TTrackPoint point;
        while (lines.Next(line)) {
            context.LineIsAscii = lines.LineIsAscii();
            point.ResetForLine();
            ReadRecord(line, context, point);

            if (!point.HasLatitude || !point.HasLongitude)
                continue;
            if (facts.MinAltitude < 0)
                LiftAltitude(point, facts.MinAltitude, line, context);
            if (options.FlattenAltitudes)
                point.Altitude = 0;
            if (options.ShiftTokyoDatum)
                ShiftTokyoToWgs(point.Latitude, point.Longitude);
            document.WritePoint(point);
        }
        document.WriteTail();
        points = document.PointCount();
    });

    if (points == 0)
        return TConversionOutcome::NoData; // the temporary document is dropped; an earlier file stays
    if (!CommitOutput(*output, host, environment.FileNameCodePage))
        return TConversionOutcome::OutputInUse; // the temporary document is dropped; the earlier file stays
    progress.Finish();
    return TConversionOutcome::Converted;
}

} // namespace wayfold
