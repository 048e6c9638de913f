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
    const TFileKind kind = KindOfFile(outputPath, messages::kCannotCreate);
    if (kind == TFileKind::Missing)
        return true;
    // Only a file is offered for replacing; a folder in its place ends the
    // run before anything is read or written.
    if (kind == TFileKind::Folder)
        ThrowInOutError(outputPath, messages::kCannotCreate, std::make_error_code(std::errc::is_a_directory).message());
    std::string scratch;
    std::string text(messages::kOverwriteStart);
    text += codePage.Decode(FileName(outputPath), scratch);
    text += question;
    return host.ConfirmOkCancel(caption, text);
}

} // namespace wayfold
