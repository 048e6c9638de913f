#include "app/startup.h"

#include "runtime/errors.h"

namespace wayfold {

TSettingsOnDisk LoadSettingsAtStart(const TSettingsLocation& settings, TOptions& options, TMessageBoxes& boxes,
                                    const TCodePage& fileNames)
{
    TSettingsOnDisk onDisk;
    try {
        const std::string path = settings.ForReading();
        const bool read = ReadSettings(path, options);
        onDisk.Current = read && path == settings.Written();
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
    if (!onDisk.Readable || (onDisk.Current && options == onDisk.Values))
        return true;
    try {
        WriteSettings(settings.ForWriting(), options);
        onDisk.Current = true;
        onDisk.Values = options;
        return true;
    } catch (const std::exception& error) {
        boxes.ShowError(ErrorMessage(error, fileNames));
        return false;
    }
}

} // namespace wayfold
