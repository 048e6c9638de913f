// What a conversion tells the program that runs it, and asks of it: its
// progress, its modal message boxes, whether to stop. Its options are given
// to it as a value (conversion/options.h). A window's run implements it on
// its worker (app/window_run: boxes posted to the window's thread), the
// headless batch on the terminal, and tests with scripted answers.
#pragma once

#include "runtime/code_page.h"
#include "runtime/output_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wayfold {

// A conversion's progress: `Done` of `Total` bytes of reading, `Seconds`
// after it began. `File` is the input's name without its folder, in UTF-8;
// `InputSize` its size, which `Total` counts once for each pass over it.
struct TProgress {
    std::string_view File;
    std::uint64_t Done;
    std::uint64_t Total;
    double Seconds;
    std::uint64_t InputSize = 0;

    // A conversion shorter than this shows no progress: it would only flicker.
    static constexpr double kShowAfterSeconds = 0.5;

    // The percentage to show, or none while the conversion is young.
    std::optional<int> PercentToShow() const
    {
        if (Seconds < kShowAfterSeconds || Total == 0)
            return std::nullopt;
        return static_cast<int>(Done * 100 / Total);
    }

    // How far through the input the conversion is, in its bytes a second.
    double InputBytesPerSecond() const
    {
        return Total == 0 || Seconds <= 0 ? 0 : static_cast<double>(Done) / Total * InputSize / Seconds;
    }
};

// How far a run is asked to stop: not at all; after the file being converted
// (its box's answer is kept); or at once (the file abandoned, its earlier
// output kept, nothing shown).
enum class TStopLevel { None, AfterFile, Now };

class TConversionHost {
public:
    virtual ~TConversionHost() = default;
    // A few times a second while a conversion reads, and once when it ends;
    // a host that shows nothing ignores them.
    virtual void ReportProgress(const TProgress&) {}
    virtual void EndProgress() {}
    // The one stop query: asked before each file (any stop ends the run
    // there), and after every block a conversion reads or a KMZ's document
    // inflates to, and at the commit (a stop
    // at once abandons the file: Escape, a close, Ctrl+C). The conversion
    // then raises TConversionStopped (EndIfStopped).
    virtual TStopLevel StopLevel() const { return TStopLevel::None; }
    bool StopsNow() const { return StopLevel() == TStopLevel::Now; }
    void EndIfStopped() const;
    // An information box with one OK button.
    virtual void ShowMessage(std::string_view text) = 0;
    // Whether every message is shown with the current file's name (a
    // console's lines), so that a message about the file need not name it.
    virtual bool NamesTheCurrentFile() const { return false; }
    // A box with OK and Cancel and no icon; true only for OK.
    virtual bool ConfirmOkCancel(std::string_view caption, std::string_view text) = 0;
    // The earlier output `outputName` (UTF-8, no folder) is held by another
    // program: true to try again (a window asks, OK), false to leave that
    // file unconverted (a console, which says so).
    virtual bool RetryHeldOutput(std::string_view outputName);
};

// How a file's conversion ended, when it did not raise an error: a new
// document; the overwrite question answered Cancel; no position to write (no
// document is made); the earlier output held by another program, and not
// tried again; the output's name is the input's own as the system reads it
// (nothing asked, nothing written); or, as the intake finds before any
// conversion starts, the input could not be opened for reading, or the
// window was given it out of an opened zip (the message shown).
enum class TConversionOutcome {
    Converted,
    Declined,
    NoData,
    OutputInUse,
    OutputIsTheInput,
    CannotOpen,
    InsideTemporaryFolder,
    Refused, // the reading refused the file (TRefusal), as the intake says
};

// A conversion abandoned because its host asked it to stop at once: its
// output was never made, an earlier file of that name is untouched, and
// nothing is shown. The one way a stop leaves a conversion and its readers
// (the progress meter, a KML element's replays and the commit raise it; the
// intake catches it). Not a std::exception, so that no error report takes it
// for a fault.
struct TConversionStopped {};

enum class TMayReplace { Yes, Declined, HeldByAnother };

// Yes when no file lies at `outputPath`, or when the user agreed to replace
// it ("出力ファイル: ", the file's name, then `question`, under `caption`)
// and no other program holds it so that it cannot be replaced (found before
// anything is read: looked at again for about a second, then asked through
// RetryHeldOutput). A folder, a FIFO or a device at `outputPath` raises the
// input/output error naming it.
TMayReplace MayReplace(const std::string& outputPath, std::string_view caption, std::string_view question,
                       TConversionHost& host, const TCodePage& codePage);

// How a conversion ends that may not replace its output; none when it may.
inline std::optional<TConversionOutcome> RefusedReplacement(TMayReplace answer)
{
    switch (answer) {
    case TMayReplace::Yes:
        return std::nullopt;
    case TMayReplace::Declined:
        return TConversionOutcome::Declined;
    case TMayReplace::HeldByAnother:
        return TConversionOutcome::OutputInUse;
    }
    return std::nullopt;
}

// Puts the finished output in place. False when the earlier file is held by
// another program even after the rename's wait and RetryHeldOutput says not
// to try again: nothing is replaced. A stop raises TConversionStopped.
bool CommitOutput(TOutputFile& output, TConversionHost& host, const TCodePage& codePage);

} // namespace wayfold
