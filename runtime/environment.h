// What the conversions need from the user's system, held as plain values and
// passed in, so that tests can choose them: the code page of text files, the
// decimal and time separators of the user's settings, and the clock.
#pragma once

#include "runtime/code_page.h"
#include "runtime/output_seams.h"
#include "runtime/text_reader.h"

#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold {

struct TLocaleSettings {
    char DecimalSeparator = '.';
    char TimeSeparator = ':';
};

// The user's decimal and time separators (on POSIX: LC_NUMERIC's radix
// character, and ':').
TLocaleSettings ReadLocaleSettings();

// The local time of a clock reading, in the user's time zone.
std::tm LocalTimeOf(std::time_t time);
// The system clock in seconds since 1970, read as cheaply as the system
// allows: the POT writer asks it for every record (Windows' msvcrt time()
// looks up the time zone at every call).
std::time_t SystemClockSeconds();

struct TEnvironment {
    // The system's code page: the POT files are written in it.
    TCodePage CodePage = TCodePage::Named("UTF-8");
    // Input files (track logs, KML and POT files) are read as UTF-8 when
    // they are valid UTF-8 throughout, as today's editors save them; any
    // other file in this code page: the system's own, or CP932
    // where that is UTF-8, since the files this program's users bring are
    // written by Japanese Windows software in Shift-JIS.
    TCodePage FallbackCodePage = TCodePage::Named("UTF-8");

    // The code page of the paths the program is given: the system's on POSIX,
    // where names are bytes; UTF-8 on Windows, whose wide names the runtime
    // turns into UTF-8.
    TCodePage FileNameCodePage = TCodePage::Named("UTF-8");

    // True where a file's code page depends on whether it is valid UTF-8
    // (everywhere but where the fallback is UTF-8 itself).
    bool ChoosesCodePagePerFile() const { return !FallbackCodePage.IsUtf8(); }
    TLocaleSettings Locale;
    std::function<std::time_t()> Now = SystemClockSeconds;
    // How output files are written and named (the system's calls when empty).
    TOutputSeams Output;
    // Local time of a clock reading.
    std::function<std::tm(std::time_t)> LocalTime = LocalTimeOf;
    // The clock that times a conversion's progress.
    std::function<std::chrono::steady_clock::time_point()> Clock = [] { return std::chrono::steady_clock::now(); };
    // How the conversions read their input.
    TTextReading Reading;
};

// The user's own settings, read once at start-up.
TEnvironment ReadSystemEnvironment();

// An environment variable's value; null where it is unset or empty.
const char* NonEmptyVariable(const char* name);

// Sets the code pages of text files for a system whose own code page is
// `system`: a file that is valid UTF-8 is read as UTF-8, any other in that
// page, or as CP932 where the page is UTF-8 (a UTF-8 Linux, or Windows with
// its beta "Use Unicode UTF-8" setting). POT files are written in `system`.
void ChooseFileCodePages(TEnvironment& environment, const TCodePage& system);

// "hh:mm:ss" with the given separator.
std::string FormatClock(const std::tm& time, char separator);

} // namespace wayfold
