/*
 * Opens, reads and measures files through POSIX descriptors, and fills scratch files that keep no
 * name in their folder. A descriptor is taken once and held until the destructor closes it; reads,
 * sizes and times go through it, not through the path. The version recorded at the open gives
 * ReadAt the size it reads up to. A scratch file is written from front to back first, and Done
 * then records its version anew before handing it over.
 */
#include "runtime/read_file.h"

#include "runtime/errors.h"
#include "runtime/messages.h"
#include "runtime/paths.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wayfold {

TReadFile::TReadFile(const std::string& path) : path_(path)
{
    handle_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle_ < 0)
        ThrowInOutError(path_, messages::kCannotOpen, errno);
    opened_ = Version();
}

std::unique_ptr<TReadFile> TReadFile::OpenRegular(const std::string& path)
{
    // O_NONBLOCK: a FIFO would hold the open until something wrote to it.
    // It changes nothing for the regular file that is then read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat info;
    // Asked of the descriptor, not the path, so that the file checked is the one read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<TReadFile>(new TReadFile(path, fd));
}

TReadFile::TScratchFill::TScratchFill(const std::string& besidePath, const std::string& shownPath)
    : besidePath_(besidePath)
{
    int fd = ::open(FolderOf(besidePath).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) { // a file system without unnamed files: a named one, unlinked at once
        std::string name = WithFileName(besidePath, ".wayfold-XXXXXX.tmp");
        // The 4 is the length of ".tmp": the six X before it are replaced, in place in `name`.
        fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
        if (fd < 0)
            ThrowInOutError(besidePath, messages::kCannotCreate, errno);
        ::unlink(name.c_str());
    }
    file_.reset(new TReadFile(shownPath, fd));
}

void TReadFile::TScratchFill::Write(std::string_view bytes)
{
    const int fd = static_cast<int>(file_->handle_);
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        // A write that takes nothing sets no errno; it is reported as a full disk rather than
        // tried forever.
        if (written <= 0)
            ThrowInOutError(besidePath_, messages::kCannotWrite, written < 0 ? errno : ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::shared_ptr<TReadFile> TReadFile::TScratchFill::Done()
{
    // The constructor saw the file still empty; with that 0 kept, ReadAt would take it for a file
    // without a size.
    file_->opened_ = file_->Version();
    file_->hashes_ = false;
    return std::move(file_);
}

std::shared_ptr<TReadFile> TReadFile::Scratch(const std::string& besidePath, const std::string& shownPath,
                                              const std::function<void(const TWriter& write)>& fill)
{
    TScratchFill scratch(besidePath, shownPath);
    fill([&](std::string_view bytes) { scratch.Write(bytes); });
    return scratch.Done();
}

TReadFile::~TReadFile()
{
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
}

std::size_t TReadFile::ReadFromSystem(std::uint64_t offset, char* into, std::size_t size)
{
    ssize_t count;
    // pread goes by the offset given and ignores the descriptor's own position, which the scratch
    // writes left at the end.
    do {
        count = ::pread(static_cast<int>(handle_), into, size, static_cast<off_t>(offset));
    } while (count < 0 && errno == EINTR);
    if (count < 0)
        ThrowInOutError(path_, messages::kCannotRead, errno);
    return static_cast<std::size_t>(count);
}

TFileVersion TReadFile::Version() const
{
    struct stat status;
    if (::fstat(static_cast<int>(handle_), &status) != 0)
        return {};
    // The time is in nanoseconds: 2 s and 5 ns give 2'000'000'005.
    return {static_cast<std::uint64_t>(status.st_size),
            static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

std::uint64_t TReadFile::SizeNow() const
{
    struct stat status;
    return ::fstat(static_cast<int>(handle_), &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

} // namespace wayfold
