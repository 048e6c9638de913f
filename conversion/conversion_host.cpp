#include "conversion/conversion_host.h"

#include "conversion/messages.h"
#include "runtime/errors.h"
#include "runtime/file_system.h"
#include "runtime/messages.h"
#include "runtime/paths.h"

#include <system_error>

namespace wayfold {

bool MayReplace(const std::string& outputPath, std::string_view caption, std::string_view question,
                TConversionHost& host, const TCodePage& codePage)
{
    // A link is an output too, even one that leads nowhere: replacing it
    // replaces the link.
    const TFileKind kind = KindOfFile(outputPath, messages::kCannotCreate, TLinks::Stop);
    if (kind == TFileKind::Missing)
        return true;
    // Only a file (or a link) is offered for replacing; a folder, a FIFO or a
    // device in its place ends the run before anything is read or written.
    if (kind == TFileKind::Folder)
        ThrowInOutError(outputPath, messages::kCannotCreate, std::make_error_code(std::errc::is_a_directory).message());
    if (kind == TFileKind::Other)
        ThrowInOutError(outputPath, messages::kCannotCreate, messages::kNotARegularFile);
    std::string scratch;
    std::string text(messages::kOverwriteStart);
    text += codePage.Decode(FileName(outputPath), scratch);
    text += question;
    return host.ConfirmOkCancel(caption, text);
}

} // namespace wayfold
