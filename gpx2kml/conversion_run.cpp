#include "gpx2kml/conversion_run.h"

#include "conversion/file_code_page.h"
#include "conversion/messages.h"
#include "conversion/progress.h"
#include "conversion/xml_encoding.h"
#include "gpx2kml/gpx_scanner.h"
#include "runtime/errors.h"
#include "runtime/output_file.h"
#include "runtime/text_reader.h"
#include "track2kml/kml_writer.h"

#include <cmath>
#include <optional>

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

    // The lowest "ele" below 0 m, or 0.
    double LowestFound() const { return lowestFound_; }

private:
    TKmlDocument& document_;
    bool lines_;
    bool flatten_;
    double lowest_;
    std::string_view baseName_;
    std::uint64_t line_ = 0;
    double lowestFound_ = 0;
    TTrackPoint point_;
};

} // namespace

TConversionOutcome ConvertGpxToKml(const TInputFile& file, const TConversionOptions& options, TConversionHost& host,
                                   const TEnvironment& environment)
{
    const std::string outputPath = file.OutputPath(".kml");
    if (const auto refused =
            RefusedReplacement(MayReplace(outputPath, messages::kTrackOverwriteCaption,
                                          messages::kTrackOverwriteQuestion, host, environment.FileNameCodePage)))
        return *refused;

    const std::shared_ptr<TReadFile> opened = file.Open();
    TTextReading reading = GpxReading(environment.Reading);
    const TXmlEncoding encoding = DeclaredXmlEncoding(*opened, reading);
    TTextReader input(opened, reading);
    TProgressMeter progress(host, input, 1, environment);
    std::optional<TOutputFile> output;
    std::uint64_t points = 0;
    double lowest = 0;
    std::string scratch;
    const auto write = [&](TDecodedLines& lines, double lift) {
        output.reset(); // a second reading writes afresh
        output.emplace(outputPath, environment.Output);
        TKmlDocument document(*output, options.Form);
        const std::string baseName(environment.FileNameCodePage.Decode(file.DocumentName(), scratch));
        document.WriteFolderHead(baseName);
        TDocumentWriter writer(document, options, lift, baseName);
        ScanGpxDocument(lines, writer);
        document.WriteTail();
        points = document.PointCount();
        lowest = writer.LowestFound();
    };
    std::optional<TCodePage> declared;
    const TCodePage& codePage = ReadInDeclaredCodePage(input, encoding, declared, environment, progress,
                                                       [&](TDecodedLines& lines) { write(lines, 0); });
    // Most documents have no altitude below 0 m and are read once; one that
    // has is written again, lifted so that its lowest is 0 m.
    if (!options.FlattenAltitudes && lowest < 0) {
        progress.ReadAgain();
        input.Rewind();
        TFileCodePage known = TFileCodePage::Fixed(codePage);
        TDecodedLines lines(input, known);
        write(lines, lowest);
    }

    if (points == 0)
        return TConversionOutcome::NoData; // the temporary document is dropped; an earlier file stays
    if (!CommitOutput(*output, host, environment.FileNameCodePage))
        return TConversionOutcome::OutputInUse;
    progress.Finish();
    return TConversionOutcome::Converted;
}

} // namespace wayfold
