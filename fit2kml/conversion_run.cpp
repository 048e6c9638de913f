#include "fit2kml/conversion_run.h"

#include "conversion/conversion_frame.h"
#include "conversion/file_code_page.h"
#include "fit2kml/fit_reader.h"
#include "kml/kml_writer.h"

#include <optional>

namespace wayfold {
namespace {

// The positions, corrected as a GPX document's are, written to the
// document, which is made at the first of them (the first header has been
// read by then: a file that is no FIT makes none). The line form draws each
// stretch of the timer, from a stop to the next, as a line named by the
// file; a saved location is a placemark under its own name in both forms.
class TDocumentWriter : public TFitSink {
public:
    TDocumentWriter(TFrameOutput& output, const TConversionOptions& options, double lift, std::string_view baseName)
        : output_(output), form_(options.Form), flatten_(options.FlattenAltitudes), lift_(lift), baseName_(baseName)
    {
    }

    void Add(const TFitPoint& fit) override
    {
        TKmlDocument& document = Document();
        if (fit.HasAltitude && fit.Altitude < lowestFound_)
            lowestFound_ = fit.Altitude;
        point_.Latitude = fit.Latitude;
        point_.Longitude = fit.Longitude;
        point_.Altitude = fit.Altitude;
        if (lift_ < 0)
            point_.Altitude -= lift_; // the lowest below 0 m becomes 0 m
        if (flatten_)
            point_.Altitude = 0;
        if (fit.Kind == TFitKind::Record && form_ == TDisplayForm::Line) {
            if (!document.LineOpen())
                document.BeginLine(baseName_);
            document.WritePoint(point_);
            return;
        }
        point_.Name.assign(fit.Name);
        document.EndLine(); // a location between records ends the stretch before it
        document.WritePlacemark(point_);
    }

    void StopTimer() override
    {
        if (document_)
            document_->EndLine();
    }

    // Ends the document; false where it holds no position.
    bool Finish()
    {
        if (!document_)
            return false;
        document_->WriteTail();
        return document_->PointCount() > 0;
    }

    std::uint64_t Positions() const { return document_ ? document_->PointCount() : 0; }
    // The lowest altitude below 0 m, or 0.
    double LowestFound() const { return lowestFound_; }

private:
    TKmlDocument& Document()
    {
        if (!document_) {
            document_.emplace(output_.Open(), form_);
            document_->WriteFolderHead(baseName_);
        }
        return *document_;
    }

    TFrameOutput& output_;
    TDisplayForm form_;
    bool flatten_;
    double lift_;
    std::string_view baseName_;
    std::optional<TKmlDocument> document_;
    double lowestFound_ = 0;
    TTrackPoint point_;
};

struct TNotFit {};

// A FIT file's reading: its bytes in the frame's blocks, never its lines,
// so that the code-page step never reads it again. Read a second time,
// lifted, where its lowest altitude is below 0 m and altitudes are kept.
class TFitReading : public TFormatReading {
public:
    TFitReading(const TInputFile& file, const TConversionOptions& options, const TEnvironment& environment)
        : file_(file), options_(options), environment_(environment)
    {
    }

    bool Read(TDecodedLines& lines, TFrameOutput& output, TProgressMeter&) override
    {
        std::string scratch;
        const std::string baseName(environment_.FileNameCodePage.Decode(file_.DocumentName(), scratch));
        TDocumentWriter writer(output, options_, lift_, baseName);
        TFitReader reader(writer);
        std::string_view block;
        while (lines.NextBlock(block) && reader.Feed(block)) {
        }
        reader.Finish();
        if (!reader.IsFit())
            throw TNotFit{};
        const bool found = writer.Finish();
        lowest_ = writer.LowestFound();
        report_.Damaged = reader.Damage() != TFitDamage::None;
        report_.Positions = writer.Positions();
        return found;
    }

    bool ReadsAgain() override
    {
        if (options_.FlattenAltitudes || lowest_ >= 0 || lift_ < 0)
            return false;
        lift_ = lowest_;
        return true;
    }

    const TFitReport& Report() const { return report_; }

private:
    const TInputFile& file_;
    const TConversionOptions& options_;
    const TEnvironment& environment_;
    double lowest_ = 0; // the lowest altitude below 0 m of the last reading, or 0
    double lift_ = 0;   // what the reading lifts by: 0, then that lowest
    TFitReport report_;
};

} // namespace

TConversionOutcome ConvertFitToKml(const TInputFile& file, const TConversionOptions& options, TConversionHost& host,
                                   const TEnvironment& environment, TFitReport* report)
{
    TFitReading reading(file, options, environment);
    TConversionOutcome outcome;
    try {
        outcome = ConvertInFrame(file, kKmlOutput, reading, host, environment);
    } catch (const TNotFit&) {
        return TConversionOutcome::NotFit;
    }
    if (report)
        *report = reading.Report();
    return outcome;
}

} // namespace wayfold
