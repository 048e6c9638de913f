#include "runtime/output_file.h"

#include "runtime/errors.h"
#include "runtime/paths.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wayfold {
namespace {

mode_t CurrentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

TOutputFile::TOutputFile(std::string path, TWrite write)
    : path_(std::move(path)), write_(std::move(write))
{
    mode_t mode = 0666 & ~CurrentUmask();
    struct stat existing;
    if (::stat(path_.c_str(), &existing) == 0) {
        // The new file replaces the old one: it must be a file we could have
        // overwritten in place (mode bits, as a privileged user ignores them).
        if (S_ISDIR(existing.st_mode))
            ThrowInOutError(path_, "を作成できません", EISDIR);
        if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            ThrowInOutError(path_, "を作成できません", EACCES);
        const int probe = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
        if (probe < 0)
            ThrowInOutError(path_, "を作成できません", errno);
        ::close(probe);
        mode = existing.st_mode & 07777;
    }
    const std::string folder = FolderOf(path_);
    struct stat folderStat;
    if (::stat(folder.c_str(), &folderStat) != 0)
        ThrowInOutError(path_, "を作成できません", errno);
    if ((folderStat.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        ThrowInOutError(path_, "を作成できません", EACCES);

    // An unnamed file in the folder: nothing is left behind, whatever ends the
    // write. Where the file system has no such files, a named temporary one.
    folderFd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        temporaryPath_ = TemporaryName();
        fd_ = ::mkostemp(temporaryPath_.data(), O_CLOEXEC);
        if (fd_ < 0)
            temporaryPath_.clear();
    }
    if (fd_ < 0) {
        const int error = errno;
        Discard();
        ThrowInOutError(path_, "を作成できません", error);
    }
    ::fchmod(fd_, mode);
    buffer_.reserve(kFlushAt + 4096);
}

TOutputFile::~TOutputFile() { Discard(); }

void TOutputFile::Flush()
{
    const char* p = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0) {
        const long written = write_ ? write_(fd_, p, left) : ::write(fd_, p, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            ThrowInOutError(path_, "に書き込めません", errno);
        }
        p += written;
        left -= static_cast<std::size_t>(written);
        flushed_ += static_cast<std::uint64_t>(written);
    }
    buffer_.clear();
}

void TOutputFile::Truncate(std::uint64_t size)
{
    if (size >= flushed_) {
        buffer_.resize(size - flushed_);
        return;
    }
    buffer_.clear();
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0 || ::lseek(fd_, static_cast<off_t>(size), SEEK_SET) < 0)
        ThrowInOutError(path_, "に書き込めません", errno);
    flushed_ = size;
}

std::string TOutputFile::TemporaryName() const
{
    const std::string_view name = FileName(path_);
    const std::string_view folder = std::string_view(path_).substr(0, path_.size() - name.size());
    return std::string(folder) + "." + std::string(name.substr(0, 200)) + ".XXXXXX";
}

void TOutputFile::Commit()
{
    Flush();
    if (temporaryPath_.empty()) {
        // Give the unnamed file a temporary name, then move it into place.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        for (int attempt = 0; temporaryPath_.empty(); ++attempt) {
            std::string name = TemporaryName();
            const unsigned long long stamp = static_cast<unsigned long long>(::getpid()) * 1000003u
                + static_cast<unsigned long long>(attempt) * 7919u + reinterpret_cast<std::uintptr_t>(this);
            for (std::size_t i = name.size() - 6, k = 0; i < name.size(); ++i, ++k)
                name[i] = "abcdefghijklmnopqrstuvwxyz0123456789"[(stamp >> (5 * k)) % 36];
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                temporaryPath_ = name;
            else if (errno != EEXIST || attempt > 100)
                break;
        }
        if (temporaryPath_.empty()) {
            const int error = errno;
            Discard();
            ThrowInOutError(path_, "を置き換えられません", error);
        }
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        Discard();
        ThrowInOutError(path_, "に書き込めません", error);
    }
    if (::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
        const int error = errno;
        Discard();
        ThrowInOutError(path_, "を置き換えられません", error);
    }
    temporaryPath_.clear();
    Discard();
}

void TOutputFile::Discard() noexcept
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporaryPath_.empty()) {
        // Through the folder itself: it may have been moved meanwhile.
        const std::string name(FileName(temporaryPath_));
        if (folderFd_ < 0 || ::unlinkat(folderFd_, name.c_str(), 0) != 0)
            ::unlink(temporaryPath_.c_str());
        temporaryPath_.clear();
    }
    if (folderFd_ >= 0) {
        ::close(folderFd_);
        folderFd_ = -1;
    }
}

} // namespace wayfold
