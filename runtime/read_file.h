// A file opened for reading, its bytes fetched in blocks at the offsets the
// reader asks for: the system's calls under the text reader. Every reading of
// a file, a second pass or a replay included, goes through the one handle
// opened for it, so that a file moved into its place meanwhile is never read.
// One implementation per platform.
#pragma once

#include "runtime/errors.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wayfold {

// What was read of a file is no longer what it holds: a second reading of a
// block found other bytes, or the file ended before the size it had at the
// open. A read error ("読み込み中にほかのプログラムが書き換えました") that
// a conversion turns into skipping the file.
class TFileChanged : public InOutError {
public:
    explicit TFileChanged(std::string_view path);
};

// What tells a file rewritten in place (an editor that saves over it, `cat
// new > file`) from the one that was opened.
struct TFileVersion {
    std::uint64_t Size = 0;
    std::int64_t Modified = 0; // the last write's time, in the system's units
    bool operator==(const TFileVersion&) const = default;
};

class TReadFile {
public:
    // Raises the input/output error naming `path` when it cannot be opened.
    explicit TReadFile(const std::string& path);
    // A regular file, opened without blocking on what may lie at the path
    // instead (a FIFO, a device); null when it cannot be opened or is no
    // regular file.
    static std::unique_ptr<TReadFile> OpenRegular(const std::string& path);
    // A file with no name in the folder of `besidePath`, filled by `fill`
    // through the writer it is given, then read as any file (messages name
    // it `shownPath`); it is gone once the last reader lets go of it,
    // whatever ends the program. Raises the input/output error naming
    // `besidePath` where it cannot be made or written (a full disk): what
    // it holds was on its way there.
    using TWriter = std::function<void(std::string_view bytes)>;
    static std::shared_ptr<TReadFile> Scratch(const std::string& besidePath, const std::string& shownPath,
                                              const std::function<void(const TWriter& write)>& fill);
    // The same, filled piece by piece: `Write` as often as needed, then
    // `Done` for the file to read (once; nothing is written after it).
    class TScratchFill {
    public:
        TScratchFill(const std::string& besidePath, const std::string& shownPath);
        void Write(std::string_view bytes);
        std::shared_ptr<TReadFile> Done();

    private:
        std::string besidePath_;
        std::shared_ptr<TReadFile> file_;
    };
    ~TReadFile();
    TReadFile(const TReadFile&) = delete;
    TReadFile& operator=(const TReadFile&) = delete;

    // Up to `size` bytes from `offset`; 0 at the end of the file as it was
    // opened (what a logger appends meanwhile is not read; a file that had
    // no size, as procfs gives, is read to its end), and 0 from any offset
    // past it, however far. Readers of the same file keep their own
    // offsets. Raises TFileChanged where the bytes of a block read before
    // are not what they were (a cheap hash of each 1 MiB block read through
    // is kept and compared on the next reading), or where the file ends
    // before its size at the open.
    std::size_t ReadAt(std::uint64_t offset, char* into, std::size_t size);
    // The size that is read: the file's at the open, or where it had none
    // (procfs), its size now; 0 where the system cannot tell.
    std::uint64_t Size() const { return opened_.Size != 0 ? opened_.Size : SizeNow(); }
    // Its size and last write's time now, and as they were when it was opened.
    TFileVersion Version() const;
    const TFileVersion& OpenedVersion() const { return opened_; }
    const std::string& Path() const { return path_; }

private:
    std::uint64_t SizeNow() const;
    // The system's read, at an offset within the file as opened.
    std::size_t ReadFromSystem(std::uint64_t offset, char* into, std::size_t size);

    TReadFile(std::string path, std::intptr_t handle) : path_(std::move(path)), handle_(handle), opened_(Version()) {}

    // Hashes the bytes just read at `offset` into the blocks' hashes.
    void Hash(std::uint64_t offset, const char* bytes, std::size_t size);

    std::string path_;
    std::intptr_t handle_ = -1;
    TFileVersion opened_;
    // Of each block read through from its start to its end, its hash (never
    // 0); 0 for one not read so yet.
    std::vector<std::uint64_t> blockHashes_;
    std::uint64_t hashedTo_ = 0; // where the bytes hashed so far end
    // A scratch file is not: no one else can reach it to rewrite it.
    bool hashes_ = true;
    // The block being read, so far: four lanes of its words, the lane of the
    // next word, and its bytes that make no word yet (how many).
    std::uint64_t lanes_[4] = {};
    unsigned lane_ = 0;
    std::uint64_t pending_ = 0;
    unsigned pendingCount_ = 0;
    void StartBlock();
};

} // namespace wayfold
