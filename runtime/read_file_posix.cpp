#include "runtime/read_file.h"

#include "runtime/errors.h"
#include "runtime/messages.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wayfold {

TReadFile::TReadFile(const std::string& path) : path_(path)
{
    handle_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle_ < 0)
        ThrowInOutError(path_, messages::kCannotOpen, errno);
}

TReadFile::~TReadFile()
{
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
}

std::size_t TReadFile::Read(char* into, std::size_t size)
{
    ssize_t count;
    do {
        count = ::read(static_cast<int>(handle_), into, size);
    } while (count < 0 && errno == EINTR);
    if (count < 0)
        ThrowInOutError(path_, messages::kCannotRead, errno);
    return static_cast<std::size_t>(count);
}

std::uint64_t TReadFile::Size() const
{
    struct stat status;
    return ::fstat(static_cast<int>(handle_), &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

void TReadFile::Seek(std::uint64_t offset)
{
    if (::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_SET) < 0)
        ThrowInOutError(path_, messages::kCannotRead, errno);
}

} // namespace wayfold
