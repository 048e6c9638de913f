// Searches of a buffer for the first of a few given bytes (or the first byte
// that is none of them), sixteen bytes a step where the compiler targets
// SSE2. Inline: the lines and tokens searched are short, and a library call
// costs as much as the search.
#pragma once

#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace wayfold {
namespace byte_search {

#if defined(__SSE2__)
// One bit for each of the sixteen bytes at `p` equal to one of `Bytes`.
template <char... Bytes>
[[gnu::always_inline]] inline unsigned Matches(const char* p)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<unsigned>(_mm_movemask_epi8((_mm_cmpeq_epi8(bytes, _mm_set1_epi8(Bytes)) | ...)));
}

// The first byte in [p, end) whose bit `found(at)` sets for the sixteen
// bytes at `at`, or `end`. A span of sixteen bytes or more ends with the
// sixteen bytes before `end`, looked at again in part rather than one by one.
template <typename Found>
[[gnu::always_inline]] inline const char* Search(const char* p, const char* end, Found found)
{
    if (end - p >= 16) {
        for (;;) {
            if (const unsigned bits = found(p))
                return p + std::countr_zero(bits);
            p += 16;
            if (end - p < 16)
                break;
        }
        if (p == end)
            return end;
        const char* const last = end - 16; // inside the span, before p
        if (const unsigned bits = found(last) >> (p - last))
            return p + std::countr_zero(bits);
        return end;
    }
    return nullptr; // a short span: the caller looks byte by byte
}
#endif

} // namespace byte_search

// The first byte in [p, end) equal to one of `Bytes`, or `end`.
template <char... Bytes>
[[gnu::always_inline]] inline const char* FindFirstOf(const char* p, const char* end)
{
#if defined(__SSE2__)
    const auto matches = [](const char* at) { return byte_search::Matches<Bytes...>(at); };
    if (const char* found = byte_search::Search(p, end, matches))
        return found;
#endif
    while (p < end && ((*p != Bytes) && ...))
        ++p;
    return p;
}

// The first byte in [p, end) equal to none of `Bytes`, or `end`.
template <char... Bytes>
[[gnu::always_inline]] inline const char* FindFirstNotOf(const char* p, const char* end)
{
#if defined(__SSE2__)
    const auto others = [](const char* at) { return ~byte_search::Matches<Bytes...>(at) & 0xFFFFu; };
    if (const char* found = byte_search::Search(p, end, others))
        return found;
#endif
    while (p < end && ((*p == Bytes) || ...))
        ++p;
    return p;
}

// The first byte in [p, end) equal to `byte`, or `end`, 64 bytes a step.
[[gnu::always_inline]] inline const char* FindByte(const char* p, const char* end, char byte)
{
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(byte);
    const auto equal = [wanted](const char* at) {
        return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), wanted);
    };
    while (end - p >= 64) {
        const __m128i any =
            _mm_or_si128(_mm_or_si128(equal(p), equal(p + 16)), _mm_or_si128(equal(p + 32), equal(p + 48)));
        if (_mm_movemask_epi8(any) != 0)
            break;
        p += 64;
    }
    const auto matches = [&equal](const char* at) { return static_cast<unsigned>(_mm_movemask_epi8(equal(at))); };
    if (const char* found = byte_search::Search(p, end, matches))
        return found;
#endif
    while (p < end && *p != byte)
        ++p;
    return p;
}

// As FindByte, for a whole block in which the byte is seldom found: the C
// library's memchr where it is vectorised (glibc's), FindByte where the C
// library walks byte by byte (Windows' msvcrt).
const char* FindByteInBlock(const char* p, const char* end, char byte);

// The first byte in [p, end) that is not ASCII, or `end`: every byte of a
// file passes here once, 64 bytes a step.
[[gnu::always_inline]] inline const char* FindNonAscii(const char* p, const char* end)
{
#if defined(__SSE2__)
    while (end - p >= 64) {
        const auto* const blocks = reinterpret_cast<const __m128i*>(p);
        const __m128i gathered = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(blocks), _mm_loadu_si128(blocks + 1)),
                                              _mm_or_si128(_mm_loadu_si128(blocks + 2), _mm_loadu_si128(blocks + 3)));
        if (_mm_movemask_epi8(gathered) != 0)
            break;
        p += 64;
    }
    const auto high = [](const char* at) {
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))));
    };
    if (const char* found = byte_search::Search(p, end, high))
        return found;
#endif
    while (p < end && static_cast<unsigned char>(*p) < 0x80)
        ++p;
    return p;
}

} // namespace wayfold
