// A text file that appears at its path only when it is complete. It is written
// to a temporary file in the same folder, flushed to disk and moved over the
// path by Commit(), so that a crash leaves the earlier file or the whole new
// one (on FAT and exFAT, whose replace is not one step, a power cut during
// the rename may leave the new one under its temporary name only); destroyed without Commit() it removes the temporary
// file, so an earlier file of that name is never touched by a failed or abandoned write. Where the system allows, the
// temporary file vanishes by itself when the process is ended before the commit (an unnamed file on Linux, a delete
// disposition on Windows). A named one that a crash of the system left
// (".wayfold-XXXXXX-<name>.tmp", hidden) is removed by a later output in that
// folder once it is two days old.
#pragma once

#include "runtime/output_seams.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace wayfold {

// The system's side of an output file (a descriptor and its folder's on POSIX,
// a HANDLE on Windows), defined with the platform's calls.
struct TSystemFile;
struct TSystemFileCloser {
    void operator()(TSystemFile* file) const noexcept; // closes whatever is open
};

class TOutputFile {
public:
    using TWriteStep = TOutputWriteStep;
    using TStep = TOutputStep;
    using TSyncTarget = TOutputSyncTarget;
    using TSeams = TOutputSeams;

    // Raises the input/output error, before anything is written, when the file
    // cannot be created: a read-only or otherwise unwritable existing file, a
    // folder at the path, a folder that is missing or that the system will not
    // let us write (found out by trying, not from its mode bits).
    explicit TOutputFile(std::string path, TSeams seams = {});
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    void Write(std::string_view text)
    {
        if (text.size() <= kBlockSize - used_) {
            std::char_traits<char>::copy(block_.Data + used_, text.data(), text.size());
            used_ += text.size();
        } else {
            WriteOver(text);
        }
    }
    // The same for a large text read from elsewhere (a spooled body): from
    // 16 KiB written from where it is, past the blocks, through the system's
    // cache, since a write of its own costs less than the copy.
    void WriteThrough(std::string_view text);
    void WriteLine(std::string_view text)
    {
        Write(text);
        Write("\r\n");
    }

    // Bytes written so far, and a return to an earlier size.
    std::uint64_t Size() const { return flushed_ + used_; }
    void Truncate(std::uint64_t size);

    // How a commit ended: the file is in place; the user asked to stop;
    // another program holds the earlier file so that it cannot be replaced.
    enum class TCommitted { Yes, Stopped, Held };

    // Writes what is pending, flushes the file to disk and moves it to its
    // path. Stopped when the user asked to stop (`stopRequested`) before the
    // move, or while it waited for another program that holds a file (it is
    // then tried once more, not waited for): the temporary file is removed
    // and the earlier file stays. Held when another program still holds the
    // earlier file after the wait: nothing is replaced, and Commit() may be
    // called again to try once more. Once moved, the file is made: Yes,
    // whatever the user asks from then on.
    TCommitted Commit(const std::function<bool()>& stopRequested = {});

    const std::string& Path() const { return path_; }

    // How long the commit's rename waits for another program that holds the
    // new file of `size` bytes: a virus scanner or a cloud folder reads it
    // whole first, so about a second and a second more for each 100 MB, ten
    // at most.
    static std::chrono::milliseconds RenameWait(std::uint64_t size);

    // The file's bytes are gathered in blocks of this size, each handed whole
    // to the system (a multiple of any disk's sector, as writes past the
    // system's cache need), and the last one at the commit.
    static constexpr std::size_t kBlockSize = 1 << 20;
    static constexpr std::size_t kBlockAlignment = 4096;

private:
    // kBlockSize bytes at an aligned address within its storage.
    struct TBlock {
        std::unique_ptr<char[]> Storage;
        char* Data = nullptr;
    };
    static TBlock NewBlock();
    // The helper that writes full blocks while the next one fills.
    struct TWriter;
    struct TWriterStop {
        void operator()(TWriter* writer) const noexcept; // waits for its write, then ends it
    };

    // Closes and removes what was made, then raises the input/output error
    // with the system's reason for `error` (errno or the last-error code).
    [[noreturn]] void Fail(std::string_view failure, unsigned long error);
    void CheckReplaceable();
    void CreateTemporary(const std::string& folder);
    // Hands `create` a temporary name, made afresh while the name is taken;
    // sets temporaryPath_ and returns 0, or the system's error.
    template <typename Create>
    unsigned long NameTemporary(Create create);
    std::string TemporaryName(unsigned long long stamp) const; // "<folder>/.wayfold-XXXXXX-<name>.tmp"
    // Fills the block with what fits of `text`, hands it on, and goes on
    // with the rest.
    void WriteOver(std::string_view text);
    void HandOn();
    // Waits until every block handed on is written; raises its error.
    void WaitForWriter();
    void Flush();
    // Writes `size` bytes at the file's end `offset` (past the system's cache
    // where it is large); 0 or the system's error. On the helper while it
    // holds a block, else on the caller's thread.
    unsigned long WriteBlock(const char* data, std::size_t size, std::uint64_t offset);
    void RunWriter(TWriter& writer);
    // For the rest of the file (a refusal, a short write, a truncation).
    void StopWritingDirectly();
    unsigned long SyncStep(TSyncTarget target);
    void Sync(TSyncTarget target);
    bool EarlierFileIsHeld() const;
    unsigned long RenameWhenFree(const std::function<bool()>& stopRequested);
    void Discard() noexcept;

    std::string path_;
    TSeams seams_;
    std::unique_ptr<TSystemFile, TSystemFileCloser> file_;
    std::string temporaryPath_; // empty while the file has no name
    unsigned mode_ = 0;
    std::uint64_t flushed_ = 0; // bytes handed on to be written, before the block
    TBlock block_;
    std::size_t used_ = 0;
    std::unique_ptr<TWriter, TWriterStop> writer_; // from the first full block on
    bool direct_ = false;                          // the writes go past the system's cache
    bool directRefused_ = false;                   // by the file system, or no longer aligned after a truncation
    std::function<unsigned long()> syncBehind_;    // what the platform's flush behind the writing calls
};

} // namespace wayfold
