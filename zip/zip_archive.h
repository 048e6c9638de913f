// The zip container of a KMZ, read as Google Earth writes one and as other
// tools may: the central directory at the end (after any archive comment,
// ZIP64 where the counts or offsets need it), entries stored or deflated, a
// data descriptor after an entry's data; bytes after the archive and data
// before it (a self-extracting program) read as Python's zipfile and
// Info-ZIP's unzip read them. Not a general archiver: no encryption, no
// other compression method, no multi-disk archive.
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
    std::uint64_t LocalHeaderOffset = 0; // in the file, data before the archive counted

    bool Encrypted() const { return (Flags & 1) != 0; }
};

// Why an archive, or its entry, cannot be read.
struct TZipRefusal {
    enum class TKind {
        NotAZip,   // no end of central directory record
        Encrypted, // the entry is encrypted
        Method,    // compressed by a method other than stored or deflate
        Damaged,   // its directory lies outside the file or spans disks, its data, sizes or
                   // CRC-32 do not agree with the directory, or it begins as a zip but its
                   // directory is missing (cut short)
    };
    TKind Kind;
};

// The archive's entries, in the central directory's order, each given to
// `visit` until it returns false. The directory is walked entry by entry,
// whatever its length, `afterBlock` running every few thousand entries (the
// stop is asked there). Raises TZipRefusal (NotAZip, Damaged) and the
// input/output error of the archive.
void ListZipEntries(TReadFile& archive, const std::function<bool(const TZipEntry&)>& visit,
                    const std::function<void()>& afterBlock);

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
