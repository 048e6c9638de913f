// What the conversions need from the user's system, held as plain values and
// passed in, so that tests can choose them: the code page of text files, the
// decimal and time separators of the user's settings, and the clock.
#pragma once

#include "runtime/code_page.h"
#include "runtime/output_file.h"

#include <ctime>
#include <functional>
#include <string>

namespace wayfold {

struct TLocaleSettings {
    char DecimalSeparator = '.';
    char TimeSeparator = ':';
};

// LC_NUMERIC's radix character, and ':' as the time separator.
TLocaleSettings ReadLocaleSettings();

struct TEnvironment {
    TCodePage CodePage = TCodePage::Named("UTF-8");
    TLocaleSettings Locale;
    std::function<std::time_t()> Now = [] { return std::time(nullptr); };
    // How output files are written (write(2) when empty).
    TOutputFile::TWrite Write;
    // Local time of a clock reading.
    std::function<std::tm(std::time_t)> LocalTime = [](std::time_t t) {
        std::tm parts{};
        localtime_r(&t, &parts);
        return parts;
    };
};

// The user's own settings, read once at start-up.
TEnvironment ReadSystemEnvironment();

// "hh:mm:ss" with the given separator.
std::string FormatClock(const std::tm& time, char separator);

} // namespace wayfold
