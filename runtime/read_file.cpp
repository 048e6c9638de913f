#include "runtime/read_file.h"

#include <algorithm>

namespace wayfold {
namespace {
constexpr std::uint64_t kLargestOffset = std::uint64_t{1} << 62;
} // namespace

std::size_t TReadFile::ReadAt(std::uint64_t offset, char* into, std::size_t size)
{
    // A file the system gives no size (procfs says 0) is read to its end,
    // at the offsets a file system can hold.
    if (opened_.Size == 0)
        return offset < kLargestOffset && size > 0 ? ReadFromSystem(offset, into, size) : 0;
    // An offset from the file's own bytes (a zip's directory) may say
    // anything: past the end it reads nothing, never a system error.
    if (offset >= opened_.Size)
        return 0;
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, opened_.Size - offset));
    return wanted == 0 ? 0 : ReadFromSystem(offset, into, wanted);
}

} // namespace wayfold
