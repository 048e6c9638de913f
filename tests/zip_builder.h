// Zip archives as the tools that write KMZ files write them, built in memory
// for the tests, with the faults a test asks for.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wayfold::test {

// An entry as a test writes it into an archive.
struct TTestEntry {
    std::string Name{};
    std::string Data{};
    bool Deflate = true;
    bool Descriptor = false; // sizes and CRC-32 after the data, zeros in the local header
    bool Zip64 = false;      // sizes and offset in the ZIP64 extra field of the directory
    std::uint16_t Flags = 0;
    std::uint16_t Method = 0xFFFF; // 0xFFFF: as Deflate says
    std::int64_t CrcDelta = 0;
    // What the headers say instead of the truth: for an entry that lies, or
    // whose data the test deflated itself (`Deflate` false, `Method` 8).
    std::optional<std::uint32_t> Crc{};
    std::optional<std::uint64_t> SaysSize{};
};

inline void Put16(std::string& out, std::uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
}
inline void Put32(std::string& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}
inline void Put64(std::string& out, std::uint64_t value)
{
    Put32(out, static_cast<std::uint32_t>(value));
    Put32(out, static_cast<std::uint32_t>(value >> 32));
}

inline std::string RawDeflate(const std::string& data)
{
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// An archive of `entries`, then `comment`, as zip tools write them; with
// `zip64End`, the directory's place and count in a ZIP64 end record alone.
inline std::string Archive(const std::vector<TTestEntry>& entries, const std::string& comment = "",
                           bool zip64End = false)
{
    std::string out, directory;
    for (const TTestEntry& entry : entries) {
        const std::string stored = entry.Deflate ? RawDeflate(entry.Data) : entry.Data;
        const std::uint16_t method = entry.Method != 0xFFFF ? entry.Method : (entry.Deflate ? 8 : 0);
        const std::uint64_t size = entry.SaysSize.value_or(entry.Data.size());
        const auto crc =
            static_cast<std::uint32_t>(entry.Crc.value_or(crc32(0, reinterpret_cast<const Bytef*>(entry.Data.data()),
                                                                static_cast<uInt>(entry.Data.size())))
                                       + entry.CrcDelta);
        const std::uint16_t flags = entry.Flags | (entry.Descriptor ? 8 : 0);
        const std::uint64_t offset = out.size();
        Put32(out, 0x04034b50);
        Put16(out, 20);
        Put16(out, flags);
        Put16(out, method);
        Put32(out, 0);
        Put32(out, entry.Descriptor ? 0 : crc);
        Put32(out, entry.Descriptor ? 0 : static_cast<std::uint32_t>(stored.size()));
        Put32(out, entry.Descriptor ? 0 : static_cast<std::uint32_t>(size));
        Put16(out, static_cast<std::uint32_t>(entry.Name.size()));
        Put16(out, 0);
        out += entry.Name;
        out += stored;
        if (entry.Descriptor) {
            Put32(out, 0x08074b50);
            Put32(out, crc);
            Put32(out, static_cast<std::uint32_t>(stored.size()));
            Put32(out, static_cast<std::uint32_t>(size));
        }
        std::string extra;
        if (entry.Zip64) {
            Put16(extra, 1);
            Put16(extra, 24);
            Put64(extra, size);
            Put64(extra, stored.size());
            Put64(extra, offset);
        }
        Put32(directory, 0x02014b50);
        Put16(directory, 45);
        Put16(directory, 20);
        Put16(directory, flags);
        Put16(directory, method);
        Put32(directory, 0);
        Put32(directory, crc);
        Put32(directory, entry.Zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(stored.size()));
        Put32(directory, entry.Zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(size));
        Put16(directory, static_cast<std::uint32_t>(entry.Name.size()));
        Put16(directory, static_cast<std::uint32_t>(extra.size()));
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, entry.Zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(offset));
        directory += entry.Name;
        directory += extra;
    }
    const std::uint64_t directoryOffset = out.size();
    out += directory;
    if (zip64End) {
        const std::uint64_t endOffset = out.size();
        Put32(out, 0x06064b50);
        Put64(out, 44);
        Put16(out, 45);
        Put16(out, 45);
        Put32(out, 0);
        Put32(out, 0);
        Put64(out, entries.size());
        Put64(out, entries.size());
        Put64(out, directory.size());
        Put64(out, directoryOffset);
        Put32(out, 0x07064b50);
        Put32(out, 0);
        Put64(out, endOffset);
        Put32(out, 1);
    }
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, zip64End ? 0xFFFF : static_cast<std::uint32_t>(entries.size()));
    Put16(out, zip64End ? 0xFFFF : static_cast<std::uint32_t>(entries.size()));
    Put32(out, zip64End ? 0xFFFFFFFF : static_cast<std::uint32_t>(directory.size()));
    Put32(out, zip64End ? 0xFFFFFFFF : static_cast<std::uint32_t>(directoryOffset));
    Put16(out, static_cast<std::uint32_t>(comment.size()));
    out += comment;
    return out;
}

} // namespace wayfold::test
