#include "app/startup.h"

namespace wayfold {

TStartupResult RunStartup(const TSettingsLocation& settings, TOptions& options,
                          const std::vector<std::string>& paths, TApplicationHost& host,
                          const TEnvironment& environment)
{
    TStartupResult result;
    try {
        ReadSettings(settings.ForReading(), options);
    } catch (const std::exception& error) {
        host.ShowError(error.what());
        result.Intake.Completed = false;
        result.Intake.AllConverted = paths.empty();
        return result;
    }
    result.SettingsRead = true;
    result.Intake = ConvertFiles(paths, host, environment);
    return result;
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
