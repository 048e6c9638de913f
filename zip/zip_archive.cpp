#include "zip/zip_archive.h"

#include "runtime/text.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace wayfold {
namespace {

// Signatures as TFields::U32 reads them, low byte first: 0x06054b50 stands in the file as the
// bytes 50 4B 05 06, "PK" and then 5 and 6.
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kZip64EndOfDirectory = 0x06064b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::uint32_t kDirectoryHeader = 0x02014b50;
constexpr std::uint32_t kLocalHeader = 0x04034b50;
// The sizes cover only the fixed part of each record; names, extra fields and comments follow it.
constexpr std::size_t kEndOfDirectorySize = 22;
constexpr std::size_t kLongestComment = 0xFFFF;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndOfDirectorySize = 56;
constexpr std::size_t kDirectoryHeaderSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;

[[noreturn]] void Refuse(TZipRefusal::TKind kind) { throw TZipRefusal{kind}; }

// Little-endian fields of a header held in memory.
class TFields {
public:
    // Keeps a view, not a copy, and checks no offset: the caller's buffer must outlive the object
    // and reach past every field asked for.
    explicit TFields(std::string_view bytes) : bytes_(bytes) {}
    std::uint16_t U16(std::size_t at) const { return static_cast<std::uint16_t>(Byte(at) | Byte(at + 1) << 8); }
    std::uint32_t U32(std::size_t at) const { return U16(at) | static_cast<std::uint32_t>(U16(at + 2)) << 16; }
    std::uint64_t U64(std::size_t at) const { return U32(at) | static_cast<std::uint64_t>(U32(at + 4)) << 32; }

private:
    // Goes through unsigned char because a plain char may be signed: 0x80 would otherwise widen to
    // 0xFFFFFF80 and spoil the fields joined from it.
    std::uint32_t Byte(std::size_t at) const { return static_cast<unsigned char>(bytes_[at]); }
    std::string_view bytes_;
};

// Exactly `size` bytes from `offset`, or none: false where the file ends first.
bool ReadExactly(TReadFile& archive, std::uint64_t offset, char* into, std::size_t size)
{
    // A read may bring fewer bytes than asked, so it goes on until the size is met. A size of 0
    // succeeds without reading.
    while (size > 0) {
        const std::size_t got = archive.ReadAt(offset, into, size);
        if (got == 0)
            return false;
        offset += got;
        into += got;
        size -= got;
    }
    return true;
}

// Where the central directory lies in the file, and how far the archive's
// own offsets are from the file's: an archive after other data (a
// self-extracting program before it) counts its offsets from its own start.
struct TDirectory {
    std::uint64_t Offset = 0;
    std::uint64_t Size = 0;
    std::uint64_t Bias = 0;
};

constexpr std::uint16_t kAsks16 = 0xFFFF;
constexpr std::uint32_t kAsks32 = 0xFFFFFFFF;

struct TDirectoryFields {
    std::uint64_t Offset = 0;
    std::uint64_t Size = 0;
    std::uint64_t End = 0; // where the record after the directory begins
};

// The ZIP64 end of central directory record, through the locator just
// before the classic record at `endOffset`. The locator's offset counts from
// the archive's start, which a stub before it moves: where no record lies
// there, it is looked for right before the locator, where writers put it.
// None where either is missing or the archive spans disks.
std::optional<TDirectoryFields> Zip64Fields(TReadFile& archive, std::uint64_t endOffset)
{
    if (endOffset < kZip64LocatorSize + kZip64EndOfDirectorySize)
        return std::nullopt;
    const std::uint64_t locatorOffset = endOffset - kZip64LocatorSize;
    char locator[kZip64LocatorSize];
    if (!ReadExactly(archive, locatorOffset, locator, sizeof locator))
        return std::nullopt;
    const TFields fields({locator, sizeof locator});
    if (fields.U32(0) != kZip64Locator || fields.U32(4) != 0 || fields.U32(16) > 1)
        return std::nullopt;
    char record[kZip64EndOfDirectorySize];
    const auto recordAt = [&](std::uint64_t offset) {
        return offset <= locatorOffset - kZip64EndOfDirectorySize && ReadExactly(archive, offset, record, sizeof record)
            && TFields({record, sizeof record}).U32(0) == kZip64EndOfDirectory;
    };
    // An offset past the file is no stub's doing: the archive is damaged.
    std::uint64_t recordOffset = fields.U64(8);
    if (recordOffset > locatorOffset)
        return std::nullopt;
    if (!recordAt(recordOffset)) {
        recordOffset = locatorOffset - kZip64EndOfDirectorySize;
        if (!recordAt(recordOffset))
            return std::nullopt;
    }
    const TFields end({record, sizeof record});
    if (end.U32(16) != 0 || end.U32(20) != 0 || end.U64(24) != end.U64(32))
        return std::nullopt;
    return TDirectoryFields{end.U64(48), end.U64(40), recordOffset};
}

bool DirectoryBeginsAt(TReadFile& archive, std::uint64_t offset)
{
    char signature[4];
    return ReadExactly(archive, offset, signature, sizeof signature)
        && TFields({signature, sizeof signature}).U32(0) == kDirectoryHeader;
}

// The directory that the classic end record at `endOffset` describes, ZIP64
// read only where one of its fields asks for it; none where the fields do
// not fit the file. Where no directory begins at its offset, the archive
// lies after other data, and the directory ends where the end records
// begin (as Info-ZIP's unzip finds it).
std::optional<TDirectory> DirectoryOf(TReadFile& archive, std::uint64_t endOffset, const TFields& end)
{
    const bool asksZip64 = end.U16(4) == kAsks16 || end.U16(6) == kAsks16 || end.U16(8) == kAsks16
        || end.U16(10) == kAsks16 || end.U32(12) == kAsks32 || end.U32(16) == kAsks32;
    std::optional<TDirectoryFields> fields;
    if (asksZip64)
        fields = Zip64Fields(archive, endOffset);
    else if (end.U16(4) == 0 && end.U16(6) == 0 && end.U16(8) == end.U16(10)) // one disk holds every entry
        fields = TDirectoryFields{end.U32(16), end.U32(12), endOffset};
    if (!fields || fields->Size > fields->End || fields->Offset > fields->End - fields->Size)
        return std::nullopt;
    if (fields->Size == 0 || DirectoryBeginsAt(archive, fields->Offset))
        return TDirectory{fields->Offset, fields->Size, 0};
    const std::uint64_t offset = fields->End - fields->Size;
    if (!DirectoryBeginsAt(archive, offset))
        return std::nullopt;
    return TDirectory{offset, fields->Size, offset - fields->Offset};
}

// Where the central directory lies: found from the end of central directory
// record, the last one whose comment runs exactly to the end of the file;
// where none does (bytes after the archive), the last one whose directory
// fits the file, as Python's zipfile and Info-ZIP read such archives.
TDirectory FindDirectory(TReadFile& archive)
{
    const std::uint64_t fileSize = archive.Size();
    if (fileSize < kEndOfDirectorySize)
        Refuse(TZipRefusal::TKind::NotAZip);
    const std::size_t tailSize =
        static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kEndOfDirectorySize + kLongestComment));
    std::string tail(tailSize, '\0');
    if (!ReadExactly(archive, fileSize - tailSize, tail.data(), tailSize))
        Refuse(TZipRefusal::TKind::NotAZip);
    bool sawRecord = false;
    std::optional<TDirectory> trailed;
    for (std::size_t at = tailSize - kEndOfDirectorySize + 1; at-- > 0;) {
        const TFields end(std::string_view(tail).substr(at));
        if (end.U32(0) != kEndOfDirectory)
            continue;
        sawRecord = true;
        const bool toTheEnd = at + kEndOfDirectorySize + end.U16(20) == tailSize;
        if (!toTheEnd && trailed)
            continue;
        const std::optional<TDirectory> directory = DirectoryOf(archive, fileSize - tailSize + at, end);
        if (directory && toTheEnd)
            return *directory;
        if (directory)
            trailed = directory;
    }
    if (trailed)
        return *trailed;
    // A zip cut short (a download that stopped) still begins as one.
    char first[4];
    const bool begunAsZip = ReadExactly(archive, 0, first, sizeof first) && TFields({first, 4}).U32(0) == kLocalHeader;
    Refuse(sawRecord || begunAsZip ? TZipRefusal::TKind::Damaged : TZipRefusal::TKind::NotAZip);
}

// The sizes and offset that a directory entry's ZIP64 extra field holds for
// those of its fields that say 0xFFFFFFFF.
void ReadZip64Extra(std::string_view extra, TZipEntry& entry, bool size, bool compressedSize, bool offset)
{
    while (extra.size() >= 4) {
        const TFields header(extra);
        const std::size_t length = header.U16(2);
        if (length > extra.size() - 4)
            return;
        if (header.U16(0) == 0x0001) {
            const std::string_view data = extra.substr(4, length);
            std::size_t at = 0;
            const auto next = [&](std::uint64_t& field) {
                if (at + 8 > data.size())
                    Refuse(TZipRefusal::TKind::Damaged);
                field = TFields(data).U64(at);
                at += 8;
            };
            if (size)
                next(entry.Size);
            if (compressedSize)
                next(entry.CompressedSize);
            if (offset)
                next(entry.LocalHeaderOffset);
            return;
        }
        extra.remove_prefix(4 + length);
    }
}

} // namespace

void ListZipEntries(TReadFile& archive, const std::function<bool(const TZipEntry&)>& visit,
                    const std::function<void()>& afterBlock)
{
    const TDirectory directory = FindDirectory(archive);
    std::uint64_t at = directory.Offset;
    const std::uint64_t end = directory.Offset + directory.Size;
    char header[kDirectoryHeaderSize];
    std::string variable;
    for (std::uint64_t n = 0; at + kDirectoryHeaderSize <= end; ++n) {
        if (n % 4096 == 4095 && afterBlock)
            afterBlock();
        if (!ReadExactly(archive, at, header, sizeof header))
            Refuse(TZipRefusal::TKind::Damaged);
        const TFields fields({header, sizeof header});
        if (fields.U32(0) != kDirectoryHeader)
            Refuse(TZipRefusal::TKind::Damaged);
        const std::size_t nameLength = fields.U16(28);
        const std::size_t extraLength = fields.U16(30);
        const std::size_t commentLength = fields.U16(32);
        at += kDirectoryHeaderSize;
        variable.resize(nameLength + extraLength);
        if (variable.size() > end - at || !ReadExactly(archive, at, variable.data(), variable.size()))
            Refuse(TZipRefusal::TKind::Damaged);
        at += nameLength + extraLength + commentLength;
        TZipEntry entry;
        entry.Name.assign(variable, 0, nameLength);
        entry.Flags = fields.U16(8);
        entry.Method = fields.U16(10);
        entry.Crc32 = fields.U32(16);
        entry.CompressedSize = fields.U32(20);
        entry.Size = fields.U32(24);
        entry.LocalHeaderOffset = fields.U32(42);
        ReadZip64Extra(std::string_view(variable).substr(nameLength), entry, entry.Size == kAsks32,
                       entry.CompressedSize == kAsks32, entry.LocalHeaderOffset == kAsks32);
        // Past the file's end it stays past it, however large: the extraction refuses it.
        entry.LocalHeaderOffset += std::min(directory.Bias, ~std::uint64_t{0} - entry.LocalHeaderOffset);
        if (!visit(entry))
            return;
    }
}

void ExtractZipEntry(TReadFile& archive, const TZipEntry& entry, const std::function<void(std::string_view)>& write,
                     const std::function<void()>& afterBlock, std::size_t blockSize)
{
    if (entry.Encrypted())
        Refuse(TZipRefusal::TKind::Encrypted);
    if (entry.Method != 0 && entry.Method != 8)
        Refuse(TZipRefusal::TKind::Method);
    char local[kLocalHeaderSize];
    if (!ReadExactly(archive, entry.LocalHeaderOffset, local, sizeof local))
        Refuse(TZipRefusal::TKind::Damaged);
    const TFields fields({local, sizeof local});
    if (fields.U32(0) != kLocalHeader)
        Refuse(TZipRefusal::TKind::Damaged);
    // The local header was read, so it lies in the file: its data's offset cannot wrap.
    std::uint64_t at = entry.LocalHeaderOffset + kLocalHeaderSize + fields.U16(26) + fields.U16(28);
    if (entry.Method == 0 && entry.CompressedSize != entry.Size)
        Refuse(TZipRefusal::TKind::Damaged);

    // A block of 0 would never reduce what is left, and the loop below would not end.
    const std::size_t block = std::max<std::size_t>(blockSize, 1);
    const auto in = std::make_unique_for_overwrite<char[]>(block);
    const auto out = std::make_unique_for_overwrite<char[]>(block);
    z_stream stream{};
    // Negative window bits ask zlib for raw deflate data, which is what a zip holds, without a
    // zlib header or checksum.
    if (entry.Method == 8 && inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        throw std::bad_alloc();
    // Frees the inflate state on every way out, including exceptions from the callbacks. For a
    // stored entry the pointer is null and nothing is called.
    const std::unique_ptr<z_stream, int (*)(z_stream*)> ending(entry.Method == 8 ? &stream : nullptr, inflateEnd);

    std::uint64_t left = entry.CompressedSize;
    std::uint64_t written = 0;
    uLong crc = crc32(0, nullptr, 0);
    // Checked before anything is handed on, so written never passes entry.Size and the subtraction
    // cannot wrap: with 8 of 10 bytes written, a piece of 3 is refused.
    const auto deliver = [&](const char* bytes, std::size_t size) {
        if (size > entry.Size - written)
            Refuse(TZipRefusal::TKind::Damaged); // more than the directory says: stopped here
        written += size;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes), static_cast<uInt>(size));
        write(std::string_view(bytes, size));
    };
    // Stored data has no end marker, so it counts as ended from the start and skips the draining
    // loop.
    bool ended = entry.Method == 0;
    while (left > 0) {
        const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(left, block));
        if (!ReadExactly(archive, at, in.get(), size))
            Refuse(TZipRefusal::TKind::Damaged);
        at += size;
        left -= size;
        if (entry.Method == 0) {
            deliver(in.get(), size);
        } else {
            stream.next_in = reinterpret_cast<Bytef*>(in.get());
            stream.avail_in = static_cast<uInt>(size);
            // One block of input can fill the output many times over, hence a loop with afterBlock
            // inside it, so that a stop is noticed during a long expansion.
            while (stream.avail_in > 0 && !ended) {
                stream.next_out = reinterpret_cast<Bytef*>(out.get());
                stream.avail_out = static_cast<uInt>(block);
                const int status = inflate(&stream, Z_NO_FLUSH);
                if (status != Z_OK && status != Z_STREAM_END)
                    Refuse(TZipRefusal::TKind::Damaged);
                deliver(out.get(), block - stream.avail_out);
                ended = status == Z_STREAM_END;
                if (afterBlock)
                    afterBlock();
            }
        }
        if (afterBlock)
            afterBlock();
    }
    // Inflate may hold output back until the input's end is seen.
    while (!ended) {
        stream.next_in = nullptr;
        stream.avail_in = 0;
        stream.next_out = reinterpret_cast<Bytef*>(out.get());
        stream.avail_out = static_cast<uInt>(block);
        const int status = inflate(&stream, Z_FINISH);
        // Z_BUF_ERROR is no failure by itself: with Z_FINISH it can just mean that the output
        // block is full. The test of avail_out below tells that from input that ran out.
        if (status != Z_STREAM_END && status != Z_OK && status != Z_BUF_ERROR)
            Refuse(TZipRefusal::TKind::Damaged);
        deliver(out.get(), block - stream.avail_out);
        ended = status == Z_STREAM_END;
        if (!ended && stream.avail_out != 0)
            Refuse(TZipRefusal::TKind::Damaged); // the data ends before the stream does
        if (afterBlock)
            afterBlock();
    }
    // Too much output was refused in deliver; this catches too little, or wrong bytes. By now
    // write has received everything, so its output counts as good only once this function returns.
    if (written != entry.Size || crc != entry.Crc32)
        Refuse(TZipRefusal::TKind::Damaged);
}

} // namespace wayfold
