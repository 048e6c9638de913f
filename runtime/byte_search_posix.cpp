/*
 * Searches a block with the C library's memchr, giving `end` instead of null.
 */
#include "runtime/byte_search.h"

#include <cstring>

namespace wayfold {

const char* FindByteInBlock(const char* p, const char* end, char byte)
{
    const void* found = std::memchr(p, byte, end - p);
    return found ? static_cast<const char*>(found) : end;
}

} // namespace wayfold
