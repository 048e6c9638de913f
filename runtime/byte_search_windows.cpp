/*
 * Runs block searches through the inlined FindByte, without calling memchr.
 */
#include "runtime/byte_search.h"

namespace wayfold {

const char* FindByteInBlock(const char* p, const char* end, char byte) { return FindByte(p, end, byte); }

} // namespace wayfold
