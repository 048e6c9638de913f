#include "app/startup.h"

#include "runtime/errors.h"

namespace wayfold {

bool LoadSettingsAtStart(const TSettingsLocation& settings, TOptions& options, TMessageBoxes& boxes,
                         const TCodePage& fileNames)
{
    try {
        ReadSettings(settings.ForReading(), options);
        return true;
    } catch (const std::exception& error) {
        boxes.ShowError(ErrorMessage(error, fileNames));
        return false;
    }
}

bool SaveSettingsAtClose(const TSettingsLocation& settings, const TOptions& options, TMessageBoxes& boxes,
                         const TCodePage& fileNames)
{
    try {
        WriteSettings(settings.ForWriting(), options);
        return true;
    } catch (const std::exception& error) {
        boxes.ShowError(ErrorMessage(error, fileNames));
        return false;
    }
}

} // namespace wayfold
