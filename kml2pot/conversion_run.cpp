#include "kml2pot/conversion_run.h"

#include "conversion/conversion_frame.h"
#include "conversion/messages.h"
#include "kml2pot/kml_scanner.h"
#include "kml2pot/pot_writer.h"
#include "runtime/errors.h"
#include "zip/zip_archive.h"

namespace wayfold {
namespace {

// The POT records of a line-form choice carry the time they were written: a
// track is a sequence in time, while points are places and carry none.
bool PotRecordsCarryTime(TDisplayForm form) { return form == TDisplayForm::Line; }

class TDiscardingSink : public TKmlPointSink {
public:
    void Add(const TKmlPoint&) override {}
    void Commit() override {}
    void Rollback() override {}
};

// A KML document's reading: the records are written as the scan finds them,
// so that the points are never held.
class TKmlReading : public TFormatReading {
public:
    TKmlReading(const TConversionOptions& options, TConversionHost& host, const TEnvironment& environment)
        : options_(options), host_(host), environment_(environment)
    {
    }

    TTextReading Reading(TTextReading reading) const override { return KmlReading(reading); }
    bool MayDeclareEncoding() const override { return true; }

    bool Read(TDecodedLines& lines, TFrameOutput& output, TProgressMeter&) override
    {
        try {
            output.Open();
        } catch (const InOutError&) {
            // An error of the scan outranks the output's: it would have come first.
            TDiscardingSink nowhere;
            ScanKmlCoordinates(lines, nowhere);
            throw;
        }
        output.File().WriteLine(kPotHeader);
        TPotRecordWriter records(output.File(), environment_, PotRecordsCarryTime(options_.Form));
        records.Commit();
        ScanKmlCoordinates(lines, records);
        return records.Committed(); // a header line alone would replace a POT with nothing
    }

protected:
    const TConversionOptions& options_;
    TConversionHost& host_;
    const TEnvironment& environment_;
};

// A KMZ's reading: its root document is extracted into a file without a
// name beside the output (never the system's temporary folder, which may be
// memory), then read as a KML document is.
class TKmzReading : public TKmlReading {
public:
    using TKmlReading::TKmlReading;

    std::shared_ptr<TReadFile> OpenInput(const TInputFile& file, const std::string& outputPath) override
    {
        const std::shared_ptr<TReadFile> archive = file.Open();
        const auto stop = [this] { host_.EndIfStopped(); };
        const TZipEntry document = FindRootDocument(*archive, stop);
        return TReadFile::Scratch(outputPath, archive->Path(), [&](const TReadFile::TWriter& write) {
            ExtractZipEntry(*archive, document, write, stop);
        });
    }
};

} // namespace

TConversionOutcome ConvertKmlToPot(const TInputFile& file, const TConversionOptions& options, TConversionHost& host,
                                   const TEnvironment& environment)
{
    TKmlReading reading(options, host, environment);
    return ConvertInFrame(file, {".pot", messages::kPotOverwriteCaption, messages::kPotOverwriteQuestion}, reading,
                          host, environment);
}

TConversionOutcome ConvertKmzToPot(const TInputFile& file, const TConversionOptions& options, TConversionHost& host,
                                   const TEnvironment& environment)
{
    TKmzReading reading(options, host, environment);
    return ConvertInFrame(file, {".pot", messages::kPotOverwriteCaption, messages::kPotOverwriteQuestion}, reading,
                          host, environment);
}

} // namespace wayfold
