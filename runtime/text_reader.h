// Reads a file as 8-bit text in large blocks. LF and CR LF end a line (a CR
// alone does not), the last line needs no line end, and a byte 0x1A ends the
// file. A UTF-8 byte-order mark at the start of the file is skipped. Lines of
// any length are read whole, unless the reading sets a longest line or a
// longest piece.
#pragma once

#include "runtime/byte_search.h"
#include "runtime/padded_text.h"
#include "runtime/read_file.h"
#include "runtime/text.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace wayfold {

// How a reader reads its file. Tests make a conversion slow with small
// blocks and a pause after each, to act while it lasts.
struct TTextReading {
    std::size_t BlockSize = 1 << 20;
    std::function<void()> AfterBlock; // nothing when empty
    // A line this long or longer is passed over as it streams by, never
    // held, and read as an empty line; 0: lines of any length are held.
    std::size_t LongestLine = 0;
    // A longer line is read in pieces of at most this length, each cut after
    // its last byte below 0x40 (where no character of UTF-8, Shift-JIS or
    // another ASCII-based code page can be cut in two), or where it has none,
    // before the first byte of a UTF-8 character; so that the pieces from a
    // piece's offset are the same for every reader; 0: no pieces.
    std::size_t LongestPiece = 0;
    // A file in UTF-16 (a GPX or KML document that says so) is read as its
    // UTF-8 text: lines, pieces and offsets are the text's (Seek goes back
    // only to its start), and the progress counts the file's bytes.
    enum class TUtf16 { No, LittleEndian, BigEndian };
    TUtf16 Utf16 = TUtf16::No;
};

class TTextReader {
public:
    // Raises the input/output error when the file cannot be opened.
    explicit TTextReader(const std::string& path, TTextReading reading = {});
    // Reads a file opened already; other readers of it keep their own places.
    explicit TTextReader(std::shared_ptr<TReadFile> file, TTextReading reading = {});
    ~TTextReader();
    TTextReader(const TTextReader&) = delete;
    TTextReader& operator=(const TTextReader&) = delete;

    // The next line without its line end; false at the end of the file. The
    // view stays valid until the next call.
    bool ReadLine(TPaddedView& line) { return LineInBuffer(line, false) || NextLine(line, false); }

    // As ReadLine, but the line keeps its LF or CR LF, where it has one.
    bool ReadLineWithEnd(TPaddedView& line) { return LineInBuffer(line, true) || NextLine(line, true); }

    // Whether the line the last Read call returned is all ASCII, so that it
    // needs no decoding and no UTF-8 check. Each byte of the file is tested
    // once, a block at a time, however many times this is asked.
    bool LineIsAscii()
    {
        if (asciiEnd_ < lineStart_)
            asciiEnd_ = lineStart_; // past a byte that was not ASCII
        if (asciiEnd_ < lineEnd_)
            asciiEnd_ += AsciiPrefixLength(std::string_view(buffer_.data() + asciiEnd_, end_ - asciiEnd_));
        return asciiEnd_ >= lineEnd_;
    }

    // The file's next bytes as they lie in it, for a binary format: no line
    // end, byte-order mark, 0x1A or UTF-16 is looked at; each block is
    // counted for the progress and read after the reading's pause, as a
    // line's. False at the end of the file. A reader reads either lines or
    // blocks; Rewind starts the blocks again at the start of the file.
    bool ReadBlock(std::string_view& bytes);

    void Rewind();

    // The file offset of the line the last Read call returned; Seek starts
    // reading at such an offset again.
    std::uint64_t LineOffset() const { return lineOffset_; }
    void Seek(std::uint64_t offset);

    const std::string& Path() const { return file_->Path(); }
    std::uint64_t FileSize() const { return file_->Size(); }
    // The open file, for a second reader of it.
    const std::shared_ptr<TReadFile>& File() const { return file_; }

    // Called after each block is read with the file offset reached, so that
    // a long read can be shown (once a block: nothing on the line path).
    void OnBlockRead(std::function<void(std::uint64_t offset)> observer) { blockRead_ = std::move(observer); }

private:
    bool Fill(); // false when no byte could be added
    void ReachEnd();
    void CheckUnchanged() const;
    // The next line where its line end is in the bytes at hand (within a
    // piece's length): inline, as nearly every line is.
    bool LineInBuffer(TPaddedView& line, bool keepEnd)
    {
        const char* const start = buffer_.data() + begin_;
        const std::size_t available = end_ - begin_;
        const std::size_t window = longestPiece_ != 0 && longestPiece_ < available ? longestPiece_ : available;
        const char* const found = FindFirstOf<'\n'>(start + scanned_, start + window);
        if (found == start + window) {
            scanned_ = window;
            return false;
        }
        const std::size_t length = found - start;
        std::size_t kept = length;
        if (keepEnd)
            kept = length + 1;
        else if (length > 0 && start[length - 1] == '\r')
            kept = length - 1;
        std::size_t at = begin_;
        if (passingOver_) { // the end of a line too long: read as empty
            at += length;
            kept = keepEnd ? 1 : 0;
            passingOver_ = false;
        } else {
            lineOffset_ = bufferOffset_ + begin_;
        }
        line = TPaddedView(std::string_view(buffer_.data() + at, kept));
        lineStart_ = at;
        lineEnd_ = at + kept;
        begin_ += length + 1;
        scanned_ = 0;
        return true;
    }
    // Any other line, after the bytes at hand: reads on.
    bool NextLine(TPaddedView& line, bool keepEnd);
    // The buffer's bytes [at, at + length) as the line; reading goes on at `next`.
    bool Deliver(TPaddedView& line, std::size_t at, std::size_t length, std::size_t next);

    std::shared_ptr<TReadFile> file_;
    std::uint64_t fileOffset_ = 0; // where the next block is read
    // Not a vector: a block of a megabyte need not be zeroed before it is read into.
    struct TBuffer {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
        char* data() { return bytes.get(); }
    } buffer_;
    std::size_t begin_ = 0; // unread bytes are buffer_[begin_, end_)
    std::size_t end_ = 0;
    std::size_t scanned_ = 0; // bytes after begin_ known to hold no LF
    // The last line is buffer_[lineStart_, lineEnd_); the bytes from there to
    // asciiEnd_ are known to be ASCII, and the byte at asciiEnd_ is not
    // (unless asciiEnd_ is end_).
    std::size_t lineStart_ = 0;
    std::size_t lineEnd_ = 0;
    std::size_t asciiEnd_ = 0;
    std::size_t longestLine_;
    std::size_t longestPiece_;
    bool passingOver_ = false;       // the bytes being dropped belong to a line too long
    bool readsBlocks_ = false;       // raw blocks, not lines: no byte-order mark to skip
    bool atEnd_ = false;             // no more bytes from the file (or 0x1A seen)
    std::uint64_t bufferOffset_ = 0; // file offset of buffer_[0]
    std::uint64_t lineOffset_ = 0;
    std::function<void()> afterBlock_;
    std::function<void(std::uint64_t)> blockRead_;
    TTextReading::TUtf16 utf16_;
    std::string utf16Carry_; // a block's last bytes that end no UTF-16 character yet

    // The file's next UTF-16 bytes as UTF-8 into `into` (at most `room` bytes): the count, 0 at its end.
    std::size_t ReadUtf16(char* into, std::size_t room);
    std::size_t DecodeUtf16Block(char* into, std::size_t room);
};

} // namespace wayfold
