// A folder of the fuzzing process's own, for the targets that need files.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

namespace wayfold::fuzz {

inline const std::string& ScratchFolder()
{
    static const std::string folder = [] {
        char name[] = "/tmp/wayfold-fuzz-XXXXXX";
        if (!::mkdtemp(name))
            std::abort();
        return std::string(name);
    }();
    return folder;
}

inline void WriteBytes(const std::string& path, const unsigned char* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
}

} // namespace wayfold::fuzz
