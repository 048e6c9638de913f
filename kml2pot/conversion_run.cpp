#include "kml2pot/conversion_run.h"

#include "conversion/messages.h"
#include "conversion/progress.h"
#include "conversion/xml_encoding.h"
#include "kml2pot/kml_scanner.h"
#include "kml2pot/pot_writer.h"
#include "runtime/errors.h"
#include "runtime/output_file.h"
#include "runtime/paths.h"
#include "runtime/text_reader.h"

#include <optional>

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

} // namespace

TConversionOutcome ConvertKmlToPot(const TInputFile& file, const TConversionOptions& options, TConversionHost& host,
                                   const TEnvironment& environment)
{
    const std::string outputPath = file.OutputPath(".pot");
    if (const auto refused =
            RefusedReplacement(MayReplace(outputPath, messages::kPotOverwriteCaption, messages::kPotOverwriteQuestion,
                                          host, environment.FileNameCodePage)))
        return *refused;

    const bool withTime = PotRecordsCarryTime(options.Form);

    // The records are written as the scan finds them, so the points are never
    // held; the document appears only when the scan went through.
    const std::shared_ptr<TReadFile> opened = file.Open();
    TTextReading reading = KmlReading(environment.Reading);
    const TXmlEncoding encoding = DeclaredXmlEncoding(*opened, reading);
    TTextReader input(opened, reading);
    TProgressMeter progress(host, input, 1, environment);
    std::optional<TOutputFile> output;
    const auto stop = [&host] { return host.StopsNow(); };
    std::optional<TCodePage> declared;
    ReadInDeclaredCodePage(input, encoding, declared, environment, progress, [&](TDecodedLines& lines) {
        output.reset(); // a reading in the wrong code page leaves nothing
        try {
            output.emplace(outputPath, environment.Output);
        } catch (const InOutError&) {
            // An error of the scan outranks the output's: it would have come first.
            TDiscardingSink nowhere;
            ScanKmlCoordinates(lines, nowhere, stop);
            throw;
        }
        output->WriteLine(kPotHeader);
        TPotRecordWriter records(*output, environment, withTime);
        records.Commit();
        ScanKmlCoordinates(lines, records, stop);
    });
    if (!CommitOutput(*output, host, environment.FileNameCodePage))
        return TConversionOutcome::OutputInUse; // the temporary document is dropped; the earlier file stays
    progress.Finish();
    return TConversionOutcome::Converted;
}

} // namespace wayfold
