#include "conversion/conversion_frame.h"

#include "conversion/file_code_page.h"
#include "conversion/refusal.h"
#include "conversion/xml_encoding.h"
#include "runtime/paths.h"
#include "runtime/same_entry.h"
#include "runtime/text.h"

#include <memory>

namespace wayfold {

namespace {

TConversionOutcome ReadAndCommit(const TInputFile& file, const std::string& outputPath, TFormatReading& reading,
                                 TConversionHost& host, const TEnvironment& environment)
{
    std::shared_ptr<TReadFile> opened = reading.OpenInput(file, outputPath);
    const TXmlEncoding encoding = reading.MayDeclareEncoding() ? DeclaredXmlEncoding(*opened) : TXmlEncoding{};
    if (encoding.Kind == TXmlEncoding::TKind::Utf16)
        opened = Utf8TextOfUtf16(*opened, encoding.BigEndian, outputPath, [&host] { host.EndIfStopped(); });
    TTextReader input(opened, reading.Reading(environment.Reading));
    TProgressMeter progress(host, input, reading.Passes(), environment);
    TFrameOutput output(outputPath, environment);
    bool found = false;
    const auto read = [&](TDecodedLines& lines) {
        output.Drop(); // a reading in the wrong code page leaves nothing
        found = reading.Read(lines, output, progress);
    };
    std::optional<TCodePage> declared;
    const TCodePage& codePage = ReadInDeclaredCodePage(input, encoding, declared, environment, progress, read);
    if (reading.WantsSecondReading()) {
        reading.PrepareSecondReading();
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

} // namespace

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
    // What was read changed meanwhile (a document saved over it): its
    // output would mix two files; the file is skipped, the batch goes on.
    try {
        return ReadAndCommit(file, outputPath, reading, host, environment);
    } catch (const TFileChanged&) {
        throw TRefusal{TRefusal::TKind::ChangedWhileRead, {}};
    }
}

std::string NamedInBox(std::string_view message, const TInputFile& file, const TConversionHost& host,
                       const TEnvironment& environment)
{
    std::string named(message);
    if (!host.NamesTheCurrentFile()) {
        std::string scratch;
        named += '\n';
        AppendVisible(named, environment.FileNameCodePage.Decode(FileName(file.Path), scratch));
    }
    return named;
}

TConversionOutcome ConvertAs(const TFormat& format, const TInputFile& file, const TConversionOptions& options,
                             TConversionHost& host, const TEnvironment& environment)
{
    const std::unique_ptr<TFormatReading> reading = format.MakeReading(file, options, host, environment);
    const TConversionOutcome outcome = ConvertInFrame(file, format.Output, *reading, host, environment);
    for (const std::string& notice : reading->Notices(outcome))
        host.ShowMessage(NamedInBox(notice, file, host, environment));
    return outcome;
}

} // namespace wayfold
