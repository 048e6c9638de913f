// The first of a few given bytes in a buffer, sixteen bytes a step where the
// compiler targets SSE2. Inline: the lines and tokens searched are short, and
// a library call costs as much as the search.
#pragma once

#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace wayfold {

// The first byte in [p, end) equal to one of `Bytes`, or `end`.
template <char... Bytes>
[[gnu::always_inline]] inline const char* FindFirstOf(const char* p, const char* end)
{
#if defined(__SSE2__)
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits = (_mm_cmpeq_epi8(bytes, _mm_set1_epi8(Bytes)) | ...);
        if (const int found = _mm_movemask_epi8(hits))
            return p + std::countr_zero(static_cast<unsigned>(found));
        p += 16;
    }
#endif
    while (p < end && ((*p != Bytes) && ...))
        ++p;
    return p;
}

} // namespace wayfold
