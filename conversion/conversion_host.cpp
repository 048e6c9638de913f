#include "conversion/conversion_host.h"

#include "conversion/messages.h"
#include "runtime/errors.h"
#include "runtime/file_system.h"
#include "runtime/messages.h"
#include "runtime/paths.h"

#include <chrono>
#include <system_error>
#include <thread>

namespace wayfold {

void TConversionHost::EndIfStopped() const
{
    if (StopsNow())
        throw TConversionStopped{};
}

bool TConversionHost::RetryHeldOutput(std::string_view outputName)
{
    std::string text(messages::kOverwriteStart);
    text += outputName;
    text += messages::kHeldOutputQuestion;
    return ConfirmOkCancel(messages::kHeldOutputCaption, text);
}

namespace {

// Held for a moment is not held: it is looked at again for about a second
// first. The look sees only a holder that denies delete sharing (a preview or
// thumbnail handler, an editor saving, OneDrive finishing the last upload);
// such a moment ends within it. What reads a file for longer (a scanner, an
// indexer, a sync client reading it whole) shares delete, or is met by the
// rename's own wait after the conversion, which grows with the file; and one
// still there after the second costs a question, whose OK looks again.
bool HeldForLong(const std::string& path)
{
    for (int look = 0; look < 10; ++look) {
        if (!IsHeldByAnotherProgram(path))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return IsHeldByAnotherProgram(path);
}

std::string DecodedName(const std::string& path, const TCodePage& codePage)
{
    std::string scratch;
    return std::string(codePage.Decode(FileName(path), scratch));
}

} // namespace

TMayReplace MayReplace(const std::string& outputPath, std::string_view caption, std::string_view question,
                       TConversionHost& host, const TCodePage& codePage)
{
    // A link is an output too, even one that leads nowhere: replacing it
    // replaces the link.
    const TFileKind kind = KindOfFile(outputPath, messages::kCannotCreate, TLinks::Stop);
    if (kind == TFileKind::Missing)
        return TMayReplace::Yes;
    // Only a file (or a link) is offered for replacing; a folder, a FIFO or a
    // device in its place ends the run before anything is read or written.
    if (kind == TFileKind::Folder)
        ThrowInOutError(outputPath, messages::kCannotCreate, std::make_error_code(std::errc::is_a_directory).message());
    if (kind == TFileKind::Other)
        ThrowInOutError(outputPath, messages::kCannotCreate, messages::kNotARegularFile);
    const std::string name = DecodedName(outputPath, codePage);
    std::string text(messages::kOverwriteStart);
    text += name;
    text += question;
    if (!host.ConfirmOkCancel(caption, text))
        return TMayReplace::Declined;
    while (HeldForLong(outputPath)) {
        if (!host.RetryHeldOutput(name))
            return TMayReplace::HeldByAnother;
    }
    return TMayReplace::Yes;
}

bool CommitOutput(TOutputFile& output, TConversionHost& host, const TCodePage& codePage)
{
    for (;;) {
        switch (output.Commit([&host] { return host.StopsNow(); })) {
        case TOutputFile::TCommitted::Yes:
            return true;
        case TOutputFile::TCommitted::Stopped:
            throw TConversionStopped{};
        case TOutputFile::TCommitted::Held:
            if (!host.RetryHeldOutput(DecodedName(output.Path(), codePage)))
                return false;
            break;
        }
    }
}

} // namespace wayfold
