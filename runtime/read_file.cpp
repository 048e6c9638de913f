#include "runtime/read_file.h"

#include "runtime/messages.h"

#include <algorithm>
#include <cstring>

namespace wayfold {
namespace {
constexpr std::uint64_t kLargestOffset = std::uint64_t{1} << 62;
constexpr std::uint64_t kHashBlock = 1 << 20; // 8 bytes kept a megabyte read

// A word into a lane of a block's hash: an exclusive or and a multiply,
// four lanes apart so that they overlap, well under an instruction a byte;
// it tells a block rewritten from the one read, not a forgery.
constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
inline std::uint64_t Mix(std::uint64_t lane, std::uint64_t word) { return (lane ^ word) * kMultiplier; }
} // namespace

TFileChanged::TFileChanged(std::string_view path) : InOutError(path, messages::kCannotRead, messages::kChangedWhileRead)
{
}

std::size_t TReadFile::ReadAt(std::uint64_t offset, char* into, std::size_t size)
{
    // A file the system gives no size (procfs says 0) is read to its end,
    // at the offsets a file system can hold.
    if (opened_.Size == 0)
        return offset < kLargestOffset && size > 0 ? ReadFromSystem(offset, into, size) : 0;
    // An offset from the file's own bytes (a zip's directory) may say
    // anything: past the end it reads nothing, never a system error.
    if (offset >= opened_.Size || size == 0)
        return 0;
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, opened_.Size - offset));
    const std::size_t got = ReadFromSystem(offset, into, wanted);
    if (got == 0)
        throw TFileChanged(path_); // cut short since the open
    if (hashes_)
        Hash(offset, into, got);
    return got;
}

void TReadFile::StartBlock()
{
    lanes_[0] = lanes_[1] = lanes_[2] = lanes_[3] = 0;
    lane_ = pendingCount_ = 0;
    pending_ = 0;
}

void TReadFile::Hash(std::uint64_t offset, const char* bytes, std::size_t size)
{
    if (offset != hashedTo_) { // another place: hashing starts again at the next block
        const std::uint64_t next = (offset + kHashBlock - 1) / kHashBlock * kHashBlock;
        if (next - offset >= size) {
            hashedTo_ = ~std::uint64_t{0}; // no block starts in these bytes
            return;
        }
        bytes += next - offset;
        size -= static_cast<std::size_t>(next - offset);
        offset = next;
        StartBlock();
    }
    const auto word = [this](std::uint64_t value) {
        lanes_[lane_] = Mix(lanes_[lane_], value);
        lane_ = (lane_ + 1) & 3;
    };
    while (size > 0) {
        const std::uint64_t blockEnd = std::min(opened_.Size, (offset / kHashBlock + 1) * kHashBlock);
        std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(size, blockEnd - offset));
        offset += piece;
        size -= piece;
        for (; piece > 0 && pendingCount_ > 0; --piece, ++bytes) {
            pending_ |= std::uint64_t{static_cast<unsigned char>(*bytes)} << (8 * pendingCount_);
            if (++pendingCount_ == 8) {
                word(pending_);
                pending_ = pendingCount_ = 0;
            }
        }
        for (; piece >= 8 && lane_ != 0; piece -= 8, bytes += 8) {
            std::uint64_t value;
            std::memcpy(&value, bytes, 8);
            word(value);
        }
        std::uint64_t a = lanes_[0], b = lanes_[1], c = lanes_[2], d = lanes_[3];
        const char* const bulkEnd = bytes + piece / 32 * 32;
        for (; bytes != bulkEnd; bytes += 32) {
            std::uint64_t w0, w1, w2, w3;
            std::memcpy(&w0, bytes, 8);
            std::memcpy(&w1, bytes + 8, 8);
            std::memcpy(&w2, bytes + 16, 8);
            std::memcpy(&w3, bytes + 24, 8);
            a = Mix(a, w0);
            b = Mix(b, w1);
            c = Mix(c, w2);
            d = Mix(d, w3);
        }
        piece %= 32;
        lanes_[0] = a, lanes_[1] = b, lanes_[2] = c, lanes_[3] = d;
        for (; piece >= 8; piece -= 8, bytes += 8) {
            std::uint64_t value;
            std::memcpy(&value, bytes, 8);
            word(value);
        }
        for (; piece > 0; --piece, ++bytes)
            pending_ |= std::uint64_t{static_cast<unsigned char>(*bytes)} << (8 * pendingCount_++);
        if (offset == blockEnd) {
            std::uint64_t hash = Mix(pending_, std::uint64_t{pendingCount_} << 56 | lane_);
            for (const std::uint64_t lane : lanes_)
                hash = Mix(hash ^ (hash >> 29), lane);
            hash |= 1;
            const auto block = static_cast<std::size_t>((offset - 1) / kHashBlock);
            if (block >= blockHashes_.size())
                blockHashes_.resize(block + 1);
            std::uint64_t& kept = blockHashes_[block];
            if (kept != 0 && kept != hash)
                throw TFileChanged(path_);
            kept = hash;
            StartBlock();
        }
    }
    hashedTo_ = offset;
}

} // namespace wayfold
