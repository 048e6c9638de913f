#include "gpx2kml/conversion_run.h"

#include "conversion/conversion_frame.h"
#include "conversion/file_code_page.h"
#include "conversion/messages.h"
#include "gpx2kml/gpx_scanner.h"
#include "kml/kml_writer.h"
#include "runtime/errors.h"

#include <cmath>

namespace wayfold {
namespace {

// The positions, corrected as a track log's are, written to the document.
// Also finds the lowest "ele" as it goes: one below 0 m means the document
// is written again, lifted by it. The point form makes a placemark of every
// position; the line form draws the document as GPX viewers do: a line for
// each track segment and each route, named by its track's or route's name
// (else the file's), and a placemark for each waypoint, in document order.
class TDocumentWriter : public TGpxPointSink {
public:
    TDocumentWriter(TKmlDocument& document, const TConversionOptions& options, double lift, std::string_view baseName)
        : document_(document), lines_(options.Form == TDisplayForm::Line), flatten_(options.FlattenAltitudes),
          lowest_(lift), baseName_(baseName)
    {
    }

    void Add(const TGpxPoint& gpx) override
    {
        if (!gpx.AltitudeText.empty() && gpx.Altitude < lowestFound_)
            lowestFound_ = gpx.Altitude;
        point_.Latitude = gpx.Latitude;
        point_.Longitude = gpx.Longitude;
        point_.Altitude = gpx.Altitude;
        if (lowest_ < 0) {
            point_.Altitude -= lowest_; // the lowest "ele" below 0 m becomes 0 m
            if (!std::isfinite(point_.Altitude))
                ThrowAltitudeLiftedTooFar(gpx.AltitudeText);
        }
        if (flatten_)
            point_.Altitude = 0;
        point_.Time = gpx.Time;
        if (lines_ && gpx.Kind != TGpxKind::Waypoint) { // a line's point: no name
            if (gpx.Line != line_ || !document_.LineOpen()) {
                document_.EndLine();
                document_.BeginLine(gpx.LineName.empty() ? baseName_ : gpx.LineName);
                line_ = gpx.Line;
            }
            document_.WritePoint(point_);
            return;
        }
        point_.Name.assign(gpx.Name);
        document_.EndLine(); // a waypoint between lines ends the one before it
        document_.WritePlacemark(point_);
    }

    void OutOfRange(std::string_view attribute) override
    {
        if (outOfRange_++ == 0)
            firstOutOfRange_.assign(attribute);
    }

    // The lowest "ele" below 0 m, or 0.
    double LowestFound() const { return lowestFound_; }
    // The points passed over as out of range, and the first's attribute.
    std::uint64_t OutOfRangeCount() const { return outOfRange_; }
    const std::string& FirstOutOfRange() const { return firstOutOfRange_; }

private:
    TKmlDocument& document_;
    bool lines_;
    bool flatten_;
    double lowest_;
    std::string_view baseName_;
    std::uint64_t line_ = 0;
    double lowestFound_ = 0;
    std::uint64_t outOfRange_ = 0;
    std::string firstOutOfRange_;
    TTrackPoint point_;
};

// A GPX document's reading. Most documents have no altitude below 0 m and
// are read once; one that has is read again, written lifted so that its
// lowest is 0 m.
class TGpxReading : public TFormatReading {
public:
    TGpxReading(const TInputFile& file, const TConversionOptions& options, const TConversionHost& host,
                const TEnvironment& environment)
        : file_(file), options_(options), host_(host), environment_(environment)
    {
    }

    TTextReading Reading(TTextReading reading) const override { return GpxReading(reading); }
    bool MayDeclareEncoding() const override { return true; }

    bool Read(TDecodedLines& lines, TFrameOutput& output, TProgressMeter&) override
    {
        TKmlDocument document(output.Open(), options_.Form, options_.WriteTimes, &host_);
        std::string scratch;
        const std::string baseName(environment_.FileNameCodePage.Decode(file_.DocumentName(), scratch));
        document.WriteFolderHead(baseName);
        TDocumentWriter writer(document, options_, lift_, baseName);
        ScanGpxDocument(lines, writer, options_.WriteTimes);
        document.WriteTail();
        lacksTimes_ = options_.WriteTimes && !document.FirstTime();
        lowest_ = writer.LowestFound();
        outOfRange_ = writer.OutOfRangeCount();
        firstOutOfRange_ = writer.FirstOutOfRange();
        return document.PointCount() > 0;
    }

    // Once, lifted by the lowest "ele" below 0 m that the first found.
    bool WantsSecondReading() const override { return !options_.FlattenAltitudes && lowest_ < 0 && lift_ >= 0; }
    void PrepareSecondReading() override { lift_ = lowest_; }

    // Said once the document is made (or found to hold no other position):
    // the points passed over as out of range; times asked for that the
    // document does not hold.
    std::vector<std::string> Notices(TConversionOutcome outcome) const override
    {
        std::vector<std::string> notices;
        const bool read = outcome == TConversionOutcome::Converted || outcome == TConversionOutcome::NoData;
        if (read && outOfRange_ > 0)
            notices.push_back(messages::PositionsOutOfRange(firstOutOfRange_, outOfRange_));
        if (outcome == TConversionOutcome::Converted && lacksTimes_)
            notices.emplace_back(messages::kNoTimes);
        return notices;
    }

private:
    const TInputFile& file_;
    const TConversionOptions& options_;
    const TConversionHost& host_;
    const TEnvironment& environment_;
    double lowest_ = 0; // the lowest "ele" below 0 m of the last reading, or 0
    double lift_ = 0;   // what the reading lifts by: 0, then that lowest
    std::uint64_t outOfRange_ = 0;
    std::string firstOutOfRange_;
    bool lacksTimes_ = false;
};

std::unique_ptr<TFormatReading> MakeGpxReading(const TInputFile& file, const TConversionOptions& options,
                                               TConversionHost& host, const TEnvironment& environment)
{
    return std::make_unique<TGpxReading>(file, options, host, environment);
}

} // namespace

constinit const TFormat kGpxToKml{kKmlOutput, MakeGpxReading};

} // namespace wayfold
