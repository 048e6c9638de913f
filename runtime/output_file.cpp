#include "runtime/output_file.h"

#include "runtime/errors.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wayfold {
namespace {

std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

mode_t CurrentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

TOutputFile::TOutputFile(std::string path) : path_(std::move(path))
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

    const auto slash = path_.find_last_of('/');
    const std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    temporaryPath_ = (folder == "." && slash == std::string::npos ? std::string() : folder + "/")
        + "." + name.substr(0, 200) + ".XXXXXX";
    fd_ = ::mkostemp(temporaryPath_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        temporaryPath_.clear();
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
        const ssize_t written = ::write(fd_, p, left);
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

void TOutputFile::Commit()
{
    Flush();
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
}

void TOutputFile::Discard() noexcept
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporaryPath_.empty()) {
        ::unlink(temporaryPath_.c_str());
        temporaryPath_.clear();
    }
}

} // namespace wayfold
