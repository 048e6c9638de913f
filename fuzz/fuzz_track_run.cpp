// The whole track run on a file of the fuzzer's bytes, in both forms and every
// combination of the options (the first byte chooses them).
#include "fuzz_support.h"
#include "runtime/errors.h"
#include "track2kml/conversion_run.h"

#include <cstddef>
#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace wayfold;
    if (size == 0)
        return 0;
    const std::string input = fuzz::ScratchFolder() + "/track.log";
    fuzz::WriteBytes(input, data + 1, size - 1);
    fuzz::TSilentHost host;
    TConversionOptions options;
    options.ShiftTokyoDatum = data[0] & 1;
    options.Form = (data[0] & 2) ? TDisplayForm::Point : TDisplayForm::Line;
    options.FlattenAltitudes = data[0] & 8;
    TEnvironment environment;
    // A system of code page 932, or a UTF-8 one with or without CP932 for
    // the files that are not UTF-8.
    environment.CodePage = TCodePage::Named((data[0] & 16) ? "CP932" : "UTF-8");
    if (data[0] & (4 | 16))
        environment.FallbackCodePage = TCodePage::Named("CP932");
    environment.Locale.DecimalSeparator = (data[0] & 32) ? ',' : '.';
    try {
        ConvertAs(kTrackLogToKml, input, options, host, environment);
    } catch (const ConversionError&) {
    } catch (const InOutError&) {
        std::abort(); // the scratch folder is always writable
    }
    ::unlink((fuzz::ScratchFolder() + "/track.kml").c_str());
    return 0;
}
