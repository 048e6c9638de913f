// The zip container of a KMZ, read as Google Earth writes one and as other
// tools may: the central directory at the end (after any archive comment,
// ZIP64 where the counts or offsets need it), entries stored or deflated, a
// data descriptor after an entry's data. Not a general archiver: no
// encryption, no other compression method, no multi-disk archive.
#pragma once

#include "runtime/read_file.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold {

struct TZipEntry {
    std::string Name; // as the archive spells it, "/"-separated
    std::uint16_t Flags = 0;
    std::uint16_t Method = 0; // 0 stored, 8 deflated
    std::uint32_t Crc32 = 0;
    std::uint64_t CompressedSize = 0;
    std::uint64_t Size = 0;
    std::uint64_t LocalHeaderOffset = 0;

    bool Encrypted() const { return (Flags & 1) != 0; }
};

// Why an archive, or its entry, cannot be read.
struct TZipRefusal {
    enum class TKind {
        NotAZip,    // no end of central directory, or one that points nowhere
        NoDocument, // no entry whose name ends in ".kml"
        Encrypted,  // the document's entry is encrypted
        Method,     // compressed by a method other than stored or deflate
        Damaged,    // its data, sizes or CRC-32 do not agree with the directory, or
                    // it begins as a zip but its directory is missing (cut short)
    };
    TKind Kind;
};

// The archive's root document: the first entry, in the central directory's
// order, at the root (no "/" in its name) whose name ends in ".kml" in any
// case; else the first such entry anywhere. The directory is walked entry by
// entry, whatever its length, `afterBlock` running every few thousand
// entries (the stop is asked there). Raises TZipRefusal (NotAZip, Damaged, NoDocument)
// and the input/output error of the archive.
TZipEntry FindRootDocument(TReadFile& archive, const std::function<void()>& afterBlock);

// Hands the entry's bytes, uncompressed, to `write` a block at a time, and
// checks them against the directory: the sizes and the CRC-32. `afterBlock`
// runs after each block (the stop is asked there): an entry that inflates
// without end is ended by it, or by the disk that `write` fills, never by
// memory. Blocks are `blockSize` bytes at most, read and inflated (the
// fuzzing sets small ones). Raises TZipRefusal (Encrypted, Method, Damaged)
// and the input/output error of the archive.
constexpr std::size_t kZipBlockSize = 1 << 18;
void ExtractZipEntry(TReadFile& archive, const TZipEntry& entry, const std::function<void(std::string_view)>& write,
                     const std::function<void()>& afterBlock, std::size_t blockSize = kZipBlockSize);

} // namespace wayfold
