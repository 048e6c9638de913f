// The settings reader on a file of the fuzzer's bytes: writing the options it
// set and reading them back gives them again.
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
    WriteSettings(path, options);
    TOptions again;
    ReadSettings(path, again);
    if (again != options)
        std::abort();
    return 0;
}
