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
        if (buffer_.size() + text.size() > kFlushAt)
            Flush();
        buffer_.append(text);
    }
    // The same for a large text read from elsewhere: written from where it
    // is, not copied into the buffer first (from 16 KiB, a write of its own
    // costs less than the copy).
    void WriteThrough(std::string_view text);
    void WriteLine(std::string_view text)
    {
        Write(text);
        buffer_ += "\r\n";
    }

    // Bytes written so far, and a return to an earlier size.
    std::uint64_t Size() const { return flushed_ + buffer_.size(); }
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

private:
    static constexpr std::size_t kFlushAt = 1 << 18;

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
    void Flush();
    void WriteOut(const char* data, std::size_t size);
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
    std::uint64_t flushed_ = 0;
    std::string buffer_;
    std::function<unsigned long()> syncBehind_; // what the platform's flush behind the writing calls
};

} // namespace wayfold
