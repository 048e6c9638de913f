// The settings reader on a file of the fuzzer's bytes: any options it sets are
// in range, and writing them and reading them back gives them again.
#include "app/settings.h"
#include "fuzz_support.h"
#include "runtime/errors.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace wayfold;
    const std::string path = fuzz::ScratchFolder() + "/wayfold.ini";
    fuzz::WriteBytes(path, data, size);
    TOptions options;
    try {
        ReadSettings(path, options);
    } catch (const InOutError&) {
    }
    if (options.StyleIndex < -1 || options.StyleIndex > 1)
        std::abort();
    WriteSettings(path, options);
    TOptions again;
    ReadSettings(path, again);
    if (again.ShiftTokyoDatum != options.ShiftTokyoDatum || again.StyleIndex != options.StyleIndex || again.FlattenAltitudes != options.FlattenAltitudes)
        std::abort();
    return 0;
}
