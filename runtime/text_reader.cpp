#include "runtime/text_reader.h"

#include "runtime/byte_search.h"
#include "runtime/errors.h"
#include "runtime/messages.h"
#include "runtime/text.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace wayfold {

namespace {
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
} // namespace

TTextReader::TTextReader(const std::string& path, TTextReading reading)
    : TTextReader(std::make_shared<TReadFile>(path), std::move(reading))
{
}

TTextReader::TTextReader(std::shared_ptr<TReadFile> file, TTextReading reading)
    : file_(std::move(file)), longestLine_(reading.LongestLine), longestPiece_(reading.LongestPiece),
      afterBlock_(std::move(reading.AfterBlock))
{
    const std::size_t blockSize = reading.BlockSize;
    // A small file gets a block of its size, not a megabyte to map and give
    // back (the daily logs of a batch, every run of a fuzzer).
    const std::uint64_t wanted = std::max<std::uint64_t>(file_->Size() + 1, 4096);
    buffer_.size = std::max<std::size_t>(16, static_cast<std::size_t>(std::min<std::uint64_t>(blockSize, wanted)));
    buffer_.bytes = std::make_unique_for_overwrite<char[]>(buffer_.size + kReadablePast);
    std::memset(buffer_.data(), 0, kReadablePast);
}

TTextReader::~TTextReader() = default;

bool TTextReader::Fill()
{
    if (atEnd_)
        return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        bufferOffset_ += begin_;
        asciiEnd_ = asciiEnd_ > begin_ ? asciiEnd_ - begin_ : 0;
        begin_ = 0;
    }
    if (end_ == buffer_.size) { // a line longer than the buffer
        auto larger = std::make_unique_for_overwrite<char[]>(buffer_.size * 2 + kReadablePast);
        std::memcpy(larger.get(), buffer_.data(), end_);
        buffer_.bytes = std::move(larger);
        buffer_.size *= 2;
    }
    const bool atStart = bufferOffset_ == 0 && end_ == 0;
    std::size_t count = file_->ReadAt(fileOffset_, buffer_.data() + end_, buffer_.size - end_);
    fileOffset_ += count;
    char* fresh = buffer_.data() + end_;
    if (const char* eof = FindByteInBlock(fresh, fresh + count, '\x1A'); eof != fresh + count) {
        count = eof - fresh;
        ReachEnd();
    }
    end_ += count;
    std::memset(buffer_.data() + end_, 0, kReadablePast); // nothing left over from earlier blocks
    if (count == 0) {
        ReachEnd();
        return false;
    }
    // Notepad and Excel's "CSV UTF-8" begin a file with a byte-order mark;
    // it belongs to no line.
    if (atStart && std::string_view(fresh, count).starts_with(kUtf8ByteOrderMark))
        begin_ = kUtf8ByteOrderMark.size();
    if (afterBlock_)
        afterBlock_();
    if (blockRead_)
        blockRead_(bufferOffset_ + end_);
    return count > 0;
}

bool TTextReader::ReadBlock(std::string_view& bytes)
{
    readsBlocks_ = true;
    if (begin_ < end_) { // held since before a Rewind
        bytes = std::string_view(buffer_.data() + begin_, end_ - begin_);
        begin_ = end_;
        return true;
    }
    if (atEnd_)
        return false;
    bufferOffset_ += end_;
    begin_ = end_ = 0;
    const std::size_t count = file_->ReadAt(fileOffset_, buffer_.data(), buffer_.size);
    fileOffset_ += count;
    if (count == 0) {
        ReachEnd();
        return false;
    }
    begin_ = end_ = count;
    lineStart_ = lineEnd_ = asciiEnd_ = count;
    if (afterBlock_)
        afterBlock_();
    if (blockRead_)
        blockRead_(bufferOffset_ + end_);
    bytes = std::string_view(buffer_.data(), count);
    return true;
}

bool TTextReader::NextLine(TPaddedView& line, bool keepEnd)
{
    for (;;) {
        if (LineInBuffer(line, keepEnd))
            return true;
        const char* start = buffer_.data() + begin_;
        const std::size_t available = end_ - begin_;
        if (longestPiece_ != 0 && available >= longestPiece_) {
            std::size_t cut = longestPiece_;
            while (cut > 1 && static_cast<unsigned char>(start[cut - 1]) >= 0x40)
                --cut;
            if (static_cast<unsigned char>(start[cut - 1]) >= 0x40) {
                // None (a long run of Japanese): before a UTF-8 character's
                // first byte, so that a UTF-8 text stays valid in every piece.
                cut = WholeCharactersLength(std::string_view(start, longestPiece_));
                if (cut == 0)
                    cut = longestPiece_; // no character starts in it: not UTF-8
            }
            lineOffset_ = bufferOffset_ + begin_;
            return Deliver(line, begin_, cut, begin_ + cut);
        }
        if (longestLine_ != 0 && available >= longestLine_ && !passingOver_) {
            passingOver_ = true;
            lineOffset_ = bufferOffset_ + begin_;
        }
        if (passingOver_) { // its bytes are dropped, not held
            begin_ = end_;
            scanned_ = 0;
        }
        if (!Fill()) {
            if (atEnd_ && (end_ > begin_ || passingOver_)) {
                // The last line, without a line end (empty if passed over:
                // its bytes are gone already).
                if (!passingOver_)
                    lineOffset_ = bufferOffset_ + begin_;
                passingOver_ = false;
                return Deliver(line, begin_, end_ - begin_, end_);
            }
            if (atEnd_)
                return false;
        }
        // Fill moved the unread bytes to the front; scanned_ still counts from begin_.
    }
}

bool TTextReader::Deliver(TPaddedView& line, std::size_t at, std::size_t length, std::size_t next)
{
    line = TPaddedView(std::string_view(buffer_.data() + at, length));
    lineStart_ = at;
    lineEnd_ = at + length;
    begin_ = next;
    scanned_ = 0;
    return true;
}

void TTextReader::ReachEnd() { atEnd_ = true; }

void TTextReader::Rewind() { Seek(0); }

void TTextReader::Seek(std::uint64_t offset)
{
    // Back to bytes the buffer still holds (a small file, a pre-scan that
    // stopped within the first block): read them again from memory.
    if (offset >= bufferOffset_ && offset - bufferOffset_ <= end_) {
        begin_ = static_cast<std::size_t>(offset - bufferOffset_);
        if (offset == 0 && !readsBlocks_ && std::string_view(buffer_.data(), end_).starts_with(kUtf8ByteOrderMark))
            begin_ = kUtf8ByteOrderMark.size();
        scanned_ = 0;
        lineStart_ = lineEnd_ = asciiEnd_ = begin_;
        passingOver_ = false;
        return;
    }
    fileOffset_ = offset;
    begin_ = end_ = scanned_ = 0;
    lineStart_ = lineEnd_ = asciiEnd_ = 0;
    bufferOffset_ = offset;
    passingOver_ = false;
    atEnd_ = false;
}

} // namespace wayfold
