#include "app/startup.h"

namespace wayfold {

bool LoadSettingsAtStart(const TSettingsLocation& settings, TOptions& options,
                         TApplicationHost& host)
{
    try {
        ReadSettings(settings.ForReading(), options);
        return true;
    } catch (const std::exception& error) {
        host.ShowError(error.what());
        return false;
    }
}

bool SaveSettingsAtClose(const TSettingsLocation& settings, const TOptions& options,
                         TApplicationHost& host)
{
    try {
        WriteSettings(settings.ForWriting(), options);
        return true;
    } catch (const std::exception& error) {
        host.ShowError(error.what());
        return false;
    }
}

} // namespace wayfold
