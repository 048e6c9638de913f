#include "runtime/output_file.h"

#include "runtime/errors.h"
#include "runtime/file_system.h"
#include "runtime/messages.h"
#include "runtime/output_file_system.h"
#include "runtime/paths.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace wayfold {

using namespace output_system;

namespace {

// A system step, through the stand-in a test gives for it, if any.
template <typename Step>
TError Through(const std::function<bool(const TOutputStep&)>& seam, Step step)
{
    return seam ? (seam([&] { return step() == 0; }) ? 0 : LastError()) : step();
}

// From here on the output is written past the system's cache. A large file
// only passes through it: each new page zeroed, copied into and written back
// at once, work that took the worker a third as long as the conversion, and
// other programs' files pushed out. A small one stays there for whoever
// opens it next; below 100 MB neither way is measurably faster.
constexpr std::uint64_t kDirectFrom = 16 << 20;

} // namespace

// A full block is handed to the helper, which writes it while the worker
// fills the other one; the worker takes the block back only once it is
// written. The helper touches the file only while it holds a block.
struct TOutputFile::TWriter {
    std::mutex Mutex;
    std::condition_variable Changed;
    TBlock Block; // the one being written, or the spare one
    std::size_t Size = 0;
    std::uint64_t Offset = 0;
    bool Pending = false; // a block is handed on and not yet written
    bool Quit = false;
    TError Error = 0; // the first failure; it fails the next handing on
    std::thread Thread;
};

void TOutputFile::TWriterStop::operator()(TWriter* writer) const noexcept
{
    {
        const std::lock_guard lock(writer->Mutex);
        writer->Quit = true;
    }
    writer->Changed.notify_all();
    writer->Thread.join();
    delete writer;
}

// Aligned by hand: the C runtime's aligned allocation is missing from
// older Windows' msvcrt.dll.
TOutputFile::TBlock TOutputFile::NewBlock()
{
    TBlock block;
    std::size_t room = kBlockSize + kBlockAlignment;
    block.Storage.reset(new char[room]);
    void* start = block.Storage.get();
    block.Data = static_cast<char*>(std::align(kBlockAlignment, kBlockSize, start, room));
    return block;
}

TOutputFile::TOutputFile(std::string path, TSeams seams)
    : path_(std::move(path)), seams_(std::move(seams)), file_(NewSystemFile()), block_(NewBlock()),
      syncBehind_([this] { return SyncStep(TSyncTarget::DataBehind); })
{
    mode_ = NewFileMode();
    CheckReplaceable();
    CreateTemporary(FolderOf(path_));
}

TOutputFile::~TOutputFile() { Discard(); }

void TOutputFile::Fail(std::string_view failure, TError error)
{
    Discard();
    ThrowError(path_, failure, error);
}

// The new file replaces the old one: a folder, or a file marked read-only
// (protected even from a user the system would let replace it), or one the
// system will not let us write, is refused now, before anything is written.
// One that another program holds open is not: the rename waits for it.
void TOutputFile::CheckReplaceable()
{
    // Of the entry itself: a link is replaced, what it leads to is never
    // written, nor its mode taken.
    TFileStatus existing;
    if (const TError error = StatusOf(path_, existing, TLinks::Stop))
        Fail(messages::kCannotCreate, error);
    if (existing.Kind == TFileKind::Missing || existing.Kind == TFileKind::Link)
        return;
    if (existing.Kind == TFileKind::Folder)
        Fail(messages::kCannotCreate, kIsAFolder);
    if (existing.Kind == TFileKind::Other) {
        Discard();
        ThrowInOutError(path_, messages::kCannotCreate, messages::kNotARegularFile);
    }
    if (existing.ReadOnly)
        Fail(messages::kCannotCreate, kAccessDenied);
    if (const TError error = ProbeReplace(path_); error && !IsHeldByAnother(error))
        Fail(messages::kCannotCreate, error);
    mode_ = existing.Mode;
}

// An unnamed file in the folder where the system has them: nothing is left
// behind, whatever ends the write. Elsewhere a named temporary file. Either
// way, what a crash of the system left there before goes (an unnamed file is
// named for the commit's flush, during which the power may fail).
void TOutputFile::CreateTemporary(const std::string& folder)
{
    if (const TError error = OpenFolder(*file_, folder))
        Fail(messages::kCannotCreate, error);
    RemoveLeftovers(*file_, folder);
    TError error = Through(seams_.CreateUnnamed, [&] { return CreateUnnamed(*file_, mode_); });
    if (IsUnsupported(error)) {
        error = NameTemporary([&](const std::string& name) { return CreateNamed(*file_, name, mode_); });
        // Where the mark is refused, Remove() still deletes the file on
        // every path the program controls.
        if (!error)
            Through(seams_.MarkForDeletion, [&] { return MarkForDeletion(*file_); });
    }
    if (error)
        Fail(messages::kCannotCreate, error);
}

template <typename Create>
TError TOutputFile::NameTemporary(Create create)
{
    for (unsigned long long attempt = 0;; ++attempt) {
        const std::string name = TemporaryName(NameStamp() + attempt * 7919u + reinterpret_cast<std::uintptr_t>(this));
        const TError error = create(name);
        if (!error)
            temporaryPath_ = name;
        if (!IsNameTaken(error) || attempt >= 100)
            return error;
    }
}

std::string TOutputFile::TemporaryName(unsigned long long stamp) const
{
    const std::string_view name = FileName(path_);
    const std::string_view folder = std::string_view(path_).substr(0, path_.size() - name.size());
    std::string temporary = std::string(folder) + std::string(kTemporaryPrefix);
    for (int k = 0; k < 6; ++k)
        temporary += "abcdefghijklmnopqrstuvwxyz0123456789"[(stamp >> (5 * k)) % 36];
    return temporary + "-" + std::string(name.substr(0, 200)) + std::string(kTemporarySuffix);
}

void TOutputFile::WriteOver(std::string_view text)
{
    while (text.size() > kBlockSize - used_) {
        const std::size_t room = kBlockSize - used_;
        std::char_traits<char>::copy(block_.Data + used_, text.data(), room);
        used_ = kBlockSize;
        text.remove_prefix(room);
        HandOn();
    }
    std::char_traits<char>::copy(block_.Data + used_, text.data(), text.size());
    used_ += text.size();
}

void TOutputFile::HandOn()
{
    if (!writer_ && WritesBehind()) {
        try {
            auto writer = std::make_unique<TWriter>();
            writer->Block = NewBlock();
            writer->Thread = std::thread([this, &writer = *writer] { RunWriter(writer); });
            writer_.reset(writer.release());
        } catch (const std::system_error&) {
            // No thread: the worker writes each block itself.
        }
    }
    if (!writer_) {
        Flush();
        return;
    }
    std::unique_lock lock(writer_->Mutex);
    writer_->Changed.wait(lock, [&] { return !writer_->Pending; });
    if (const TError error = writer_->Error) {
        lock.unlock();
        Fail(messages::kCannotWrite, error);
    }
    std::swap(block_, writer_->Block);
    writer_->Size = used_;
    writer_->Offset = flushed_;
    writer_->Pending = true;
    lock.unlock();
    writer_->Changed.notify_all();
    flushed_ += used_;
    used_ = 0;
}

void TOutputFile::RunWriter(TWriter& writer)
{
    std::unique_lock lock(writer.Mutex);
    for (;;) {
        writer.Changed.wait(lock, [&] { return writer.Pending || writer.Quit; });
        if (!writer.Pending)
            return;
        if (!writer.Error) {
            lock.unlock();
            const TError error = WriteBlock(writer.Block.Data, writer.Size, writer.Offset);
            lock.lock();
            writer.Error = error;
        }
        writer.Pending = false;
        writer.Changed.notify_all();
    }
}

void TOutputFile::WaitForWriter()
{
    if (!writer_)
        return;
    std::unique_lock lock(writer_->Mutex);
    writer_->Changed.wait(lock, [&] { return !writer_->Pending; });
    if (const TError error = writer_->Error) {
        lock.unlock();
        Fail(messages::kCannotWrite, error);
    }
}

void TOutputFile::Flush()
{
    WaitForWriter();
    if (const TError error = WriteBlock(block_.Data, used_, flushed_))
        Fail(messages::kCannotWrite, error);
    flushed_ += used_;
    used_ = 0;
}

void TOutputFile::WriteThrough(std::string_view text)
{
    if (text.size() < (16 << 10)) {
        Write(text);
        return;
    }
    Flush();               // what the blocks hold goes first
    StopWritingDirectly(); // the text lies wherever its reader put it, at any offset
    if (const TError error = WriteBlock(text.data(), text.size(), flushed_))
        Fail(messages::kCannotWrite, error);
    flushed_ += text.size();
}

TError TOutputFile::WriteBlock(const char* data, std::size_t size, std::uint64_t offset)
{
    const bool aligned = size % kBlockAlignment == 0 && offset % kBlockAlignment == 0;
    if (!direct_ && !directRefused_ && aligned && size > 0 && offset >= kDirectFrom) {
        direct_ = WriteDirectly(*file_, true) == 0;
        directRefused_ = !direct_;
    }
    // The last block's end goes through the cache: a write past it must
    // end at a sector's bound.
    if (direct_ && !aligned)
        StopWritingDirectly();
    for (std::size_t left = size; left > 0;) {
        const long written = seams_.Write
            ? seams_.Write(data, left, [&](const void* d, std::size_t n) { return output_system::Write(*file_, d, n); })
            : output_system::Write(*file_, data, left);
        if (written < 0) {
            const TError error = LastError();
            if (IsInterrupted(error))
                continue;
            // A file system that took the flag may still refuse the write:
            // once more through the cache, where a full disk fails again.
            if (direct_) {
                StopWritingDirectly();
                continue;
            }
            return error;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
        if (direct_ && left % kBlockAlignment != 0) // a short write leaves the rest unaligned
            StopWritingDirectly();
    }
    Written(*file_, offset, syncBehind_);
    return 0;
}

void TOutputFile::StopWritingDirectly()
{
    if (direct_)
        WriteDirectly(*file_, false);
    direct_ = false;
    directRefused_ = true;
}

void TOutputFile::Truncate(std::uint64_t size)
{
    if (size >= flushed_) {
        used_ = static_cast<std::size_t>(size - flushed_);
        return;
    }
    WaitForWriter();
    used_ = 0;
    // The file's end is no longer at a block's bound: the rest goes through
    // the cache.
    StopWritingDirectly();
    if (const TError error = output_system::Truncate(*file_, size))
        Fail(messages::kCannotWrite, error);
    flushed_ = size;
    TruncatedTo(*file_, size);
}

TError TOutputFile::SyncStep(TSyncTarget target)
{
    auto step = [&] { return target == TSyncTarget::Folder ? SyncFolder(*file_) : SyncData(*file_); };
    return seams_.Sync ? (seams_.Sync(target, [&] { return step() == 0; }) ? 0 : LastError()) : step();
}

void TOutputFile::Sync(TSyncTarget target)
{
    const TError error = SyncStep(target);
    if (error && !(target == TSyncTarget::Folder && FolderCannotSync(error)))
        Fail(messages::kCannotWrite, error);
}

TOutputFile::TCommitted TOutputFile::Commit(const std::function<bool()>& stopRequested)
{
    Flush();
    writer_.reset();
    StopWritingDirectly(); // the file may be read back below
    if (const TError error = FinishSyncBehind(*file_))
        Fail(messages::kCannotWrite, error);
    if (temporaryPath_.empty()) {
        // The unnamed file gets its temporary name; where that fails late,
        // its bytes go into a named temporary file instead.
        const TError linked = NameTemporary(
            [&](const std::string& name) { return Through(seams_.Link, [&] { return Link(*file_, name); }); });
        if (linked) {
            const TError copied =
                NameTemporary([&](const std::string& name) { return CopyInto(*file_, name, mode_, flushed_); });
            if (copied)
                Fail(messages::kCannotWrite, copied);
        }
    }
    // The data reaches the disk before the name does, so that a crash cannot
    // leave an empty or partial file at the path; the folder's entry after it.
    Sync(TSyncTarget::FileData);
    const auto stopped = [&] { return stopRequested && stopRequested(); };
    if (stopped()) {
        Discard();
        return TCommitted::Stopped;
    }
    // Renamed while it is still open, so that no other program can take the
    // file between a close and the rename (Windows renames through the handle).
    if (const TError error = RenameWhenFree(stopRequested)) {
        if (stopped()) {
            Discard();
            return TCommitted::Stopped;
        }
        // An editor's exclusive lock (サクラエディタ, Excel) outlasts any wait,
        // and so does a holder that the classic rename cannot replace: the
        // new file is kept for another try.
        if (IsBusy(error) && EarlierFileIsHeld())
            return TCommitted::Held;
        Fail(messages::kCannotReplace, error);
    }
    temporaryPath_.clear();
    // The new file has its name: a stop from here on no longer unmakes it,
    // and the flush of the folder's entry that it cut short is no failure.
    // Its data is on the disk already, so the close that follows can lose
    // nothing.
    if (const TError error = SyncStep(TSyncTarget::Folder); error && !FolderCannotSync(error) && !stopped())
        Fail(messages::kCannotWrite, error);
    Discard();
    return TCommitted::Yes;
}

// A refused rename over an earlier file that is still there, not read-only,
// and that this process may still delete: another program has it open,
// whether or not a look can see it (one that shares delete, where the rename
// is the classic one; one opened for its attributes only, as Explorer's
// details pane opens it). Any other refusal is the file's own.
bool TOutputFile::EarlierFileIsHeld() const
{
    TFileStatus existing;
    if (StatusOf(path_, existing, TLinks::Stop) != 0 || existing.ReadOnly
        || (existing.Kind != TFileKind::File && existing.Kind != TFileKind::Link))
        return false;
    const TError error = ProbeReplace(path_);
    return !error || IsHeldByAnother(error);
}

std::chrono::milliseconds TOutputFile::RenameWait(std::uint64_t size)
{
    const std::uint64_t seconds = std::min<std::uint64_t>(1 + size / 100'000'000, 10);
    return std::chrono::milliseconds(seconds * 1000);
}

// Virus scanners, search indexers and cloud folders open a new file for a
// moment; the rename waits for them, unless the user has asked to stop. The
// temporary file's delete mark is lifted only for each attempt and set again
// after a failed one: a process ended during the wait, or while the user is
// asked about a held output, leaves nothing behind.
TError TOutputFile::RenameWhenFree(const std::function<bool()>& stopRequested)
{
    const std::chrono::milliseconds limit = RenameWait(flushed_);
    auto pause = std::chrono::milliseconds(10);
    std::chrono::milliseconds waited{0};
    for (;;) {
        if (const TError error = Through(seams_.Keep, [&] { return Keep(*file_); }))
            Fail(messages::kCannotWrite, error);
        const TError error = Through(seams_.Rename, [&] { return Rename(*file_, temporaryPath_, path_); });
        if (error)
            Through(seams_.MarkForDeletion, [&] { return MarkForDeletion(*file_); });
        if (!error || !IsBusy(error) || waited >= limit || (stopRequested && stopRequested()))
            return error;
        std::this_thread::sleep_for(pause);
        waited += pause;
        pause = std::min(pause * 2, std::chrono::milliseconds(250));
    }
}

void TOutputFile::Discard() noexcept
{
    writer_.reset(); // its write done, before the file goes
    if (!file_)
        return;
    FinishSyncBehind(*file_);
    // Marked through the handle still open, so that the close itself deletes
    // it, whatever happens to the process before the removal below.
    if (!temporaryPath_.empty())
        Through(seams_.MarkForDeletion, [&] { return MarkForDeletion(*file_); });
    CloseFile(*file_);
    if (!temporaryPath_.empty()) {
        Remove(*file_, temporaryPath_);
        temporaryPath_.clear();
    }
    file_.reset();
}

} // namespace wayfold
