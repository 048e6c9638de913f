#include "kml2pot/conversion_run.h"

#include "conversion/conversion_frame.h"
#include "conversion/messages.h"
#include "conversion/refusal.h"
#include "kml2pot/kml_scanner.h"
#include "kml2pot/pot_writer.h"
#include "runtime/errors.h"
#include "runtime/text.h"
#include "zip/zip_archive.h"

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

bool IsKmlName(std::string_view name)
{
    return name.size() > 4 && EqualsIgnoringAsciiCase(name.substr(name.size() - 4), ".kml");
}

TRefusal ArchiveRefusal(TZipRefusal::TKind kind)
{
    switch (kind) {
    case TZipRefusal::TKind::NotAZip:
        return {TRefusal::TKind::NotAZip, {}};
    case TZipRefusal::TKind::Encrypted:
        return {TRefusal::TKind::EncryptedDocument, {}};
    case TZipRefusal::TKind::Method:
        return {TRefusal::TKind::DocumentMethod, {}};
    case TZipRefusal::TKind::Damaged:
        break;
    }
    return {TRefusal::TKind::DamagedArchive, {}};
}

// A KMZ's root document, as Google Earth chooses it: the first entry in the
// archive's order whose name ends in ".kml" in any case, whatever its
// folder; the later ones are not read.
TZipEntry RootDocument(TReadFile& archive, const std::function<void()>& afterBlock)
{
    std::optional<TZipEntry> root;
    ListZipEntries(
        archive,
        [&](const TZipEntry& entry) {
            if (!IsKmlName(entry.Name))
                return true;
            root = entry;
            return false;
        },
        afterBlock);
    if (!root)
        throw TRefusal{TRefusal::TKind::NoKmlDocument, {}};
    return *root;
}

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
        try {
            const TZipEntry document = RootDocument(*archive, stop);
            return TReadFile::Scratch(outputPath, archive->Path(), [&](const TReadFile::TWriter& write) {
                ExtractZipEntry(*archive, document, write, stop);
            });
        } catch (const TZipRefusal& refusal) {
            // An archive saved over while it was read is no damaged one.
            if (archive->Version() != archive->OpenedVersion())
                throw TRefusal{TRefusal::TKind::ChangedWhileRead, {}};
            throw ArchiveRefusal(refusal.Kind);
        }
    }
};

template <typename TReading>
std::unique_ptr<TFormatReading> MakeReading(const TInputFile&, const TConversionOptions& options, TConversionHost& host,
                                            const TEnvironment& environment)
{
    return std::make_unique<TReading>(options, host, environment);
}

// A POT file beside its input, and the question before one is replaced.
constexpr TOutputKind kPotOutput{".pot", messages::kPotOverwriteCaption, messages::kPotOverwriteQuestion};

} // namespace

constinit const TFormat kKmlToPot{kPotOutput, MakeReading<TKmlReading>};
constinit const TFormat kKmzToPot{kPotOutput, MakeReading<TKmzReading>};

} // namespace wayfold
