#include "gpx2kml/conversion_run.h"

#include "conversion/file_code_page.h"
#include "conversion/messages.h"
#include "conversion/progress.h"
#include "gpx2kml/gpx_scanner.h"
#include "runtime/errors.h"
#include "runtime/output_file.h"
#include "runtime/text_reader.h"
#include "track2kml/kml_writer.h"

#include <cmath>
#include <optional>

namespace wayfold {
namespace {

// The first reading with altitudes kept: the lowest "ele" of the document.
class TLowestAltitude : public TGpxPointSink {
public:
    void Add(const TGpxPoint& point) override
    {
        if (!point.AltitudeText.empty() && (!found_ || point.Altitude < lowest_)) {
            lowest_ = point.Altitude;
            found_ = true;
        }
    }
    double Lowest() const { return found_ ? lowest_ : 0; }

private:
    double lowest_ = 0;
    bool found_ = false;
};

// The positions, corrected as a track log's are, written to the document.
class TDocumentWriter : public TGpxPointSink {
public:
    TDocumentWriter(TKmlDocument& document, const TConversionOptions& options, double lowestAltitude)
        : document_(document), flatten_(options.FlattenAltitudes), lowest_(lowestAltitude)
    {
    }

    void Add(const TGpxPoint& gpx) override
    {
        point_.Latitude = gpx.Latitude;
        point_.Longitude = gpx.Longitude;
        point_.Altitude = gpx.Altitude;
        point_.Name.assign(gpx.Name);
        if (lowest_ < 0) {
            point_.Altitude -= lowest_; // the lowest "ele" below 0 m becomes 0 m
            if (!std::isfinite(point_.Altitude))
                ThrowRealConversionError(gpx.AltitudeText);
        }
        if (flatten_)
            point_.Altitude = 0;
        document_.WritePoint(point_);
    }

private:
    TKmlDocument& document_;
    bool flatten_;
    double lowest_;
    TTrackPoint point_;
};

} // namespace

TConversionOutcome ConvertGpxToKml(const TInputFile& file, const TConversionOptions& options, TConversionHost& host,
                                   const TEnvironment& environment)
{
    const std::string outputPath = file.OutputPath(".kml");
    switch (MayReplace(outputPath, messages::kTrackOverwriteCaption, messages::kTrackOverwriteQuestion, host,
                       environment.FileNameCodePage)) {
    case TMayReplace::Yes:
        break;
    case TMayReplace::Declined:
        return TConversionOutcome::Declined;
    case TMayReplace::HeldByAnother:
        return TConversionOutcome::OutputInUse;
    }

    TTextReader input(file.Open(), GpxReading(environment.Reading));
    const bool findLowest = !options.FlattenAltitudes;
    TProgressMeter progress(host, input, findLowest ? 2 : 1, environment);
    std::optional<TOutputFile> output;
    std::uint64_t points = 0;
    std::string scratch;
    ReadInFileCodePage(input, environment, progress, [&](TFileCodePage& codePage) {
        output.reset(); // a second reading writes afresh
        TLowestAltitude lowest;
        if (findLowest) {
            ScanGpxDocument(input, codePage, lowest);
            if (codePage.Revised())
                return;
            input.Rewind();
            progress.StartPass(1);
        }
        output.emplace(outputPath, environment.Output);
        TKmlDocument document(*output, options.Form);
        document.WriteHead(environment.FileNameCodePage.Decode(file.DocumentName(), scratch));
        TDocumentWriter writer(document, options, lowest.Lowest());
        ScanGpxDocument(input, codePage, writer);
        if (codePage.Revised())
            return;
        document.WriteTail();
        points = document.PointCount();
    });

    if (points == 0)
        return TConversionOutcome::NoData; // the temporary document is dropped; an earlier file stays
    if (!CommitOutput(*output, host, environment.FileNameCodePage))
        return TConversionOutcome::OutputInUse;
    progress.Finish();
    return TConversionOutcome::Converted;
}

} // namespace wayfold
