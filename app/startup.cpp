#include "app/startup.h"

#include "runtime/errors.h"
#include "runtime/file_system.h"

namespace wayfold {

TSettingsOnDisk LoadSettingsAtStart(const TSettingsLocation& settings, TOptions& options, TMessageBoxes& boxes,
                                    const TCodePage& fileNames)
{
    TSettingsOnDisk onDisk;
    if (!settings.Exists())
        return onDisk;
    try {
        const std::string path = settings.ForReading();
        const bool read = ReadSettings(path, options);
        if (read)
            onDisk.ReadFrom = path;
        onDisk.Values = options;
    } catch (const std::exception& error) {
        boxes.ShowError(ErrorMessage(error, fileNames));
        onDisk.Readable = false;
    }
    return onDisk;
}

bool SaveSettingsAtClose(const TSettingsLocation& settings, TSettingsOnDisk& onDisk, const TOptions& options,
                         TMessageBoxes& boxes, const TCodePage& fileNames)
{
    if (!onDisk.Readable || !settings.Exists())
        return true;
    // Unchanged values are not written again, unless the file went meanwhile
    // or is not the one written (a packager's defaults beside a program whose
    // folder cannot be written). The user's own file is read again at the
    // next start: the program's folder need not be asked about (a file
    // created there, which Controlled Folder Access reports at every close).
    TFileStatus now;
    if (!onDisk.ReadFrom.empty() && options == onDisk.Values && StatusOf(onDisk.ReadFrom, now) == 0
        && now.Kind != TFileKind::Missing
        && (onDisk.ReadFrom == settings.UserConfig || onDisk.ReadFrom == settings.Written()))
        return true;
    try {
        const std::string path = settings.ForWriting();
        WriteSettings(path, options);
        onDisk.ReadFrom = path;
        onDisk.Values = options;
        return true;
    } catch (const std::exception& error) {
        boxes.ShowError(ErrorMessage(error, fileNames));
        return false;
    }
}

} // namespace wayfold
