#include "runtime/output_file_system.h"

#include "runtime/errors.h"
#include "runtime/paths.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wayfold {

struct TSystemFile {
    int fd = -1;
    int folderFd = -1;           // to reach a named file even after the folder moved
    bool folderSyncable = false; // opened for reading, so fsync(2) takes it
    // The flush behind the writing: the bytes the disk was asked to start
    // on, those a helper's flush was started for, the helper, and the first
    // error any helper met (read once it is joined, kept until the commit).
    std::uint64_t writtenBack = 0;
    std::uint64_t syncedBehind = 0;
    std::thread syncBehind;
    std::atomic<bool> syncing = false;
    output_system::TError syncError = 0;
};

void TSystemFileCloser::operator()(TSystemFile* file) const noexcept
{
    output_system::FinishSyncBehind(*file);
    if (file->fd >= 0)
        ::close(file->fd);
    if (file->folderFd >= 0)
        ::close(file->folderFd);
    delete file;
}

namespace output_system {
namespace {

std::string NameInFolder(const std::string& path) { return std::string(FileName(path)); }

} // namespace

TError LastError() { return static_cast<TError>(errno); }

void ThrowError(std::string_view path, std::string_view failure, TError error)
{
    ThrowInOutError(path, failure, static_cast<int>(error));
}

const TError kIsAFolder = EISDIR;
const TError kAccessDenied = EACCES;
bool IsInterrupted(TError error) { return error == EINTR; }
bool IsNameTaken(TError error) { return error == EEXIST; }
bool IsUnsupported(TError error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }
bool FolderCannotSync(TError error) { return error == EINVAL || error == EROFS || error == ENOTSUP; }
// No POSIX system locks a name against rename().
bool IsBusy(TError) { return false; }
bool IsHeldByAnother(TError) { return false; }

// rename() needs only the folder's permission; the system's answer whether
// this process may write the file is the check that it may be replaced. Not
// by opening it: opening has effects of its own on what is no plain file.
TError ProbeReplace(const std::string& path)
{
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : LastError();
}

namespace {

// The process's umask as Linux shows it ("Umask:\t0022" in /proc/self/status,
// since 4.7), without setting it: setting it to learn it races with the
// toolkit's threads, which may create files meanwhile.
std::optional<mode_t> UmaskFromProc()
{
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char text[4096];
    const ssize_t length = ::read(fd, text, sizeof text);
    ::close(fd);
    if (length <= 0)
        return std::nullopt;
    const std::string_view status(text, static_cast<std::size_t>(length));
    const std::size_t at = status.find("Umask:");
    const std::size_t start = at == std::string_view::npos ? at : status.find_first_not_of(" \t", at + 6);
    if (start == std::string_view::npos)
        return std::nullopt;
    const char* digits = status.data() + start;
    unsigned mask = 0;
    if (std::from_chars(digits, status.data() + status.size(), mask, 8).ec != std::errc())
        return std::nullopt;
    return static_cast<mode_t>(mask);
}

} // namespace

unsigned NewFileMode()
{
    if (const std::optional<mode_t> mask = UmaskFromProc())
        return 0666 & ~*mask;
    // No /proc: set it and back, the only other way to learn it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

unsigned long long NameStamp()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<unsigned long long>(::getpid()) * 1000003u + static_cast<unsigned long long>(now.tv_nsec);
}

TSystemFile* NewSystemFile() { return new TSystemFile; }

// Opened for reading so that its entry of the new file can be flushed; a
// folder we may search but not read is still used without that.
TError OpenFolder(TSystemFile& file, const std::string& folder)
{
    file.folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    file.folderSyncable = file.folderFd >= 0;
    if (file.folderFd < 0 && errno == EACCES)
        file.folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return file.folderFd < 0 ? LastError() : 0;
}

// O_TMPFILE, named through /proc at the end: without /proc it counts as
// unsupported. Opened for reading too, to be copied should naming it fail late.
TError CreateUnnamed(TSystemFile& file, unsigned mode)
{
    file.fd = ::openat(file.folderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, static_cast<mode_t>(mode));
    if (file.fd < 0)
        return LastError();
    if (::access(("/proc/self/fd/" + std::to_string(file.fd)).c_str(), F_OK) != 0) {
        ::close(file.fd);
        file.fd = -1;
        return EOPNOTSUPP;
    }
    return ::fchmod(file.fd, static_cast<mode_t>(mode)) == 0 ? 0 : LastError();
}

TError CreateNamed(TSystemFile& file, const std::string& name, unsigned mode)
{
    file.fd = ::openat(file.folderFd, NameInFolder(name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file.fd < 0)
        return LastError();
    return ::fchmod(file.fd, static_cast<mode_t>(mode)) == 0 ? 0 : LastError();
}

TError Link(TSystemFile& file, const std::string& name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(file.fd);
    return ::linkat(AT_FDCWD, self.c_str(), file.folderFd, NameInFolder(name).c_str(), AT_SYMLINK_FOLLOW) == 0
        ? 0
        : LastError();
}

TError CopyInto(TSystemFile& file, const std::string& name, unsigned mode, std::uint64_t size)
{
    const int unnamed = file.fd;
    file.fd = -1;
    TError error = CreateNamed(file, name, mode);
    if (error) {
        const int named = file.fd;
        file.fd = unnamed;
        if (named >= 0) {
            ::close(named);
            ::unlinkat(file.folderFd, NameInFolder(name).c_str(), 0);
        }
        return error;
    }
    std::string block(1 << 20, '\0');
    for (std::uint64_t offset = 0; error == 0 && offset < size;) {
        const ssize_t count = ::pread(unnamed, block.data(), block.size(), static_cast<off_t>(offset));
        if (count <= 0) {
            error = count < 0 ? LastError() : EIO;
            if (error == EINTR)
                error = 0;
            continue;
        }
        for (ssize_t done = 0; error == 0 && done < count;) {
            const ssize_t written = ::write(file.fd, block.data() + done, static_cast<std::size_t>(count - done));
            if (written >= 0)
                done += written;
            else if (errno != EINTR)
                error = LastError();
        }
        offset += static_cast<std::uint64_t>(count);
    }
    ::close(unnamed);
    return error;
}

// An unnamed file vanishes with its descriptor until it is linked; a named
// one is removed by Remove() on every path the program controls.
TError MarkForDeletion(TSystemFile&) { return 0; }
TError Keep(TSystemFile&) { return 0; }

bool WritesBehind() { return true; }

TError WriteDirectly(TSystemFile& file, bool direct)
{
    const int flags = ::fcntl(file.fd, F_GETFL);
    if (flags < 0)
        return LastError();
    return ::fcntl(file.fd, F_SETFL, direct ? flags | O_DIRECT : flags & ~O_DIRECT) == 0 ? 0 : LastError();
}

long Write(TSystemFile& file, const void* data, std::size_t size) { return ::write(file.fd, data, size); }

TError Truncate(TSystemFile& file, std::uint64_t size)
{
    if (::ftruncate(file.fd, static_cast<off_t>(size)) != 0 || ::lseek(file.fd, static_cast<off_t>(size), SEEK_SET) < 0)
        return LastError();
    return 0;
}

namespace {

constexpr std::uint64_t kWriteBackEvery = 8 << 20;
constexpr std::uint64_t kSyncBehindEvery = 16 << 20;

// The data reaches the device's own cache only: emptying that cache is what
// the flush before the rename waits for, longer the larger the file (60 ms
// for 120 MB, however early the data was written). A flush of what is
// written so far, on a helper thread, lets the device do that while the
// conversion goes on; none is started while one still runs.
void StartSyncBehind(TSystemFile& file, const TSyncStep& sync) noexcept
{
    if (file.syncing)
        return;
    FinishSyncBehind(file); // its error stays for the commit
    file.syncing = true;
    try {
        file.syncBehind = std::thread([&file, sync] {
            if (const TError error = sync(); error && !file.syncError)
                file.syncError = error;
            file.syncing = false;
        });
    } catch (const std::system_error&) {
        file.syncing = false; // no thread: the commit's flush does it all
    }
}

} // namespace

void Written(TSystemFile& file, std::uint64_t size, const TSyncStep& syncBehind) noexcept
{
    // The disk starts on each stretch as it is written (only a hint: a file
    // system that cannot do it flushes it all at the end).
    if (size - file.writtenBack >= kWriteBackEvery) {
        ::sync_file_range(file.fd, static_cast<off_t>(file.writtenBack), static_cast<off_t>(size - file.writtenBack),
                          SYNC_FILE_RANGE_WRITE);
        file.writtenBack = size;
    }
    if (size - file.syncedBehind >= kSyncBehindEvery) {
        StartSyncBehind(file, syncBehind);
        file.syncedBehind = size;
    }
}

void TruncatedTo(TSystemFile& file, std::uint64_t size) noexcept
{
    file.writtenBack = std::min(file.writtenBack, size);
    file.syncedBehind = std::min(file.syncedBehind, size);
}

TError FinishSyncBehind(TSystemFile& file) noexcept
{
    if (file.syncBehind.joinable())
        file.syncBehind.join();
    return file.syncError;
}

TError SyncData(TSystemFile& file) { return ::fdatasync(file.fd) == 0 ? 0 : LastError(); }

TError SyncFolder(TSystemFile& file)
{
    if (!file.folderSyncable)
        return 0;
    return ::fsync(file.folderFd) == 0 ? 0 : LastError();
}

TError CloseFile(TSystemFile& file)
{
    if (file.fd < 0)
        return 0;
    const int fd = file.fd;
    file.fd = -1;
    return ::close(fd) == 0 ? 0 : LastError();
}

TError Rename(TSystemFile& file, const std::string& temporaryPath, const std::string& path)
{
    return ::renameat(file.folderFd, NameInFolder(temporaryPath).c_str(), AT_FDCWD, path.c_str()) == 0 ? 0
                                                                                                       : LastError();
}

// Where the folder has no unnamed files (vfat, some network shares), a
// SIGKILL or a power cut leaves the named one; elsewhere a power cut during
// the commit's flush, after the unnamed file got its name. Only this user's
// own files go:
// a shared folder's others are never touched, and unlinkat(2) removes a
// link's name, never what it leads to.
void RemoveLeftovers(TSystemFile&, const std::string& folder) noexcept
{
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(listing)) {
        struct stat status;
        if (!IsTemporaryName(entry->d_name)
            || ::fstatat(::dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)
            || status.st_uid != ::geteuid() || now - status.st_mtime < kLeftoverSeconds)
            continue;
        ::unlinkat(::dirfd(listing), entry->d_name, 0);
    }
    ::closedir(listing);
}

void Remove(TSystemFile& file, const std::string& temporaryPath) noexcept
{
    if (file.folderFd < 0 || ::unlinkat(file.folderFd, NameInFolder(temporaryPath).c_str(), 0) != 0)
        ::unlink(temporaryPath.c_str());
}

} // namespace output_system
} // namespace wayfold
