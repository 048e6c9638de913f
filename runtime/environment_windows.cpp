#include "runtime/environment.h"

#include <windows.h>

namespace wayfold {
namespace {

// A one-character ASCII value of the user's locale settings, or `fallback`.
char LocaleCharacter(LCTYPE kind, char fallback)
{
    wchar_t value[8] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, kind, value, 8) == 2 && value[0] > 0 && value[0] < 0x80)
        return static_cast<char>(value[0]);
    return fallback;
}

} // namespace

TLocaleSettings ReadLocaleSettings()
{
    TLocaleSettings settings;
    settings.DecimalSeparator = LocaleCharacter(LOCALE_SDECIMAL, '.');
    settings.TimeSeparator = LocaleCharacter(LOCALE_STIME, ':');
    return settings;
}

TEnvironment ReadSystemEnvironment()
{
    TEnvironment environment;
    // The ANSI code page; file names stay UTF-8, as the wide calls give them.
    ChooseFileCodePages(environment, TCodePage::System());
    environment.Locale = ReadLocaleSettings();
    return environment;
}

std::time_t SystemClockSeconds()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const ULARGE_INTEGER ticks{{now.dwLowDateTime, now.dwHighDateTime}}; // 100 ns since 1601
    return static_cast<std::time_t>(ticks.QuadPart / 10000000ull - 11644473600ull);
}

// In Windows' own time zone settings, as GetLocalTime has it.
std::tm LocalTimeOf(std::time_t time)
{
    ULARGE_INTEGER ticks;
    ticks.QuadPart = (static_cast<unsigned long long>(time) + 11644473600ull) * 10000000ull;
    FILETIME universal{ticks.LowPart, ticks.HighPart};
    SYSTEMTIME utc{}, local{};
    std::tm parts{};
    if (FileTimeToSystemTime(&universal, &utc) && SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
        parts.tm_year = local.wYear - 1900;
        parts.tm_mon = local.wMonth - 1;
        parts.tm_mday = local.wDay;
        parts.tm_hour = local.wHour;
        parts.tm_min = local.wMinute;
        parts.tm_sec = local.wSecond;
        parts.tm_wday = local.wDayOfWeek;
    }
    return parts;
}

} // namespace wayfold
