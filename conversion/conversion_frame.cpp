#include "conversion/conversion_frame.h"

#include "conversion/file_code_page.h"
#include "conversion/xml_encoding.h"
#include "runtime/same_entry.h"

#include <memory>

namespace wayfold {

TConversionOutcome ConvertInFrame(const TInputFile& file, const TOutputKind& kind, TFormatReading& reading,
                                  TConversionHost& host, const TEnvironment& environment)
{
    const std::string outputPath = file.OutputPath(kind.Extension);
    // "walk.kml " is "walk.kml" on Windows, "a\0.nmea" is "a" to every
    // system: its output would be written over it.
    if (NamesTheSameEntry(file.Path, outputPath))
        return TConversionOutcome::OutputIsTheInput;
    if (const auto refused = RefusedReplacement(
            MayReplace(outputPath, kind.OverwriteCaption, kind.OverwriteQuestion, host, environment.FileNameCodePage)))
        return *refused;

    const std::shared_ptr<TReadFile> opened = reading.OpenInput(file, outputPath);
    TTextReading textReading = reading.Reading(environment.Reading);
    const TXmlEncoding encoding =
        reading.MayDeclareEncoding() ? DeclaredXmlEncoding(*opened, textReading) : TXmlEncoding{};
    TTextReader input(opened, textReading);
    TProgressMeter progress(host, input, reading.Passes(), environment);
    TFrameOutput output(outputPath, environment);
    bool found = false;
    const auto read = [&](TDecodedLines& lines) {
        output.Drop(); // a reading in the wrong code page leaves nothing
        found = reading.Read(lines, output, progress);
    };
    std::optional<TCodePage> declared;
    const TCodePage& codePage = ReadInDeclaredCodePage(input, encoding, declared, environment, progress, read);
    if (reading.ReadsAgain()) {
        progress.ReadAgain();
        input.Rewind();
        TFileCodePage known = TFileCodePage::Fixed(codePage);
        TDecodedLines lines(input, known);
        read(lines);
    }

    if (!found)
        return TConversionOutcome::NoData; // the temporary output is dropped; an earlier file stays
    if (!CommitOutput(output.File(), host, environment.FileNameCodePage))
        return TConversionOutcome::OutputInUse; // the temporary output is dropped; the earlier file stays
    progress.Finish();
    return TConversionOutcome::Converted;
}

} // namespace wayfold
