#include "runtime/file_system.h"

#include "runtime/errors.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wayfold {

unsigned long StatusOf(const std::string& path, TFileStatus& status)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        status = {};
        return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    }
    status.Kind = S_ISREG(info.st_mode) ? TFileKind::File
        : S_ISDIR(info.st_mode)         ? TFileKind::Folder
                                        : TFileKind::Other;
    status.ReadOnly = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    status.Mode = info.st_mode & 07777;
    return 0;
}

TFileKind KindOfFile(const std::string& path, std::string_view failure)
{
    TFileStatus status;
    if (const unsigned long error = StatusOf(path, status))
        ThrowInOutError(path, failure, static_cast<int>(error));
    return status.Kind;
}

bool CanOpenForReading(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat info;
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular;
}

bool FolderIsWritable(const std::string& folder)
{
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0;
}

void CreateFolders(const std::string& folder)
{
    for (std::size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1))
        ::mkdir(folder.substr(0, at).c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
}

std::vector<std::string> FilesMatching(const std::string& argument) { return {argument}; }

std::string TemporaryFolder() { return {}; }

std::string ExecutablePath()
{
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) == path.size())
        return {}; // never the current folder: it plays no part in the settings
    path.resize(static_cast<std::size_t>(length));
    return path;
}

std::string UserConfigHome()
{
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return xdg;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config";
    return {};
}

} // namespace wayfold
