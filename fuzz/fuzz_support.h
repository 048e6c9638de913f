// A folder of the fuzzing process's own, for the targets that need files. In
// memory where the system has such a folder: every output is flushed to the
// disk before it takes its name, and on a real disk that wait, not the code,
// would set the pace (a few hundred runs a second instead of thousands).
// fuzz/run-target makes it (WAYFOLD_FUZZ_SCRATCH) and removes it however the
// target ends, a crash included; a target run alone makes its own and
// removes it when it exits normally, so that runs do not fill the memory.
#pragma once

#include "conversion/conversion_host.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>

namespace wayfold::fuzz {

inline const std::string& ScratchFolder()
{
    static const std::string folder = [] {
        if (const char* given = std::getenv("WAYFOLD_FUZZ_SCRATCH"); given && *given)
            return std::string(given);
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string name = std::string(base) + "/wayfold-fuzz-XXXXXX";
            if (::mkdtemp(name.data())) {
                // Its own copy: the exit runs after this string is destroyed.
                static const char* const made = strdup(name.c_str());
                std::atexit([] {
                    std::error_code ignored;
                    std::filesystem::remove_all(made, ignored);
                });
                return name;
            }
        }
        std::abort();
    }();
    return folder;
}

inline void WriteBytes(const std::string& path, const unsigned char* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
}

// A conversion's host that shows nothing and answers every question OK.
class TSilentHost : public TConversionHost {
public:
    void ShowMessage(std::string_view) override {}
    bool ConfirmOkCancel(std::string_view, std::string_view) override { return true; }
};

} // namespace wayfold::fuzz
