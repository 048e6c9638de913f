#include "runtime/read_file.h"

#include "runtime/errors.h"
#include "runtime/messages.h"
#include "runtime/windows_text.h"

#include <windows.h>

namespace wayfold {

namespace {
HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
} // namespace

TReadFile::TReadFile(const std::string& path) : path_(path)
{
    // Delete sharing too: another program may rename or replace the file
    // while it is read, as POSIX allows.
    const HANDLE file =
        CreateFileW(SystemPath(path_).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        ThrowInOutError(path_, messages::kCannotOpen, SystemErrorText(GetLastError()));
    handle_ = reinterpret_cast<std::intptr_t>(file);
}

TReadFile::~TReadFile()
{
    if (handle_ != -1)
        CloseHandle(Handle(handle_));
}

std::size_t TReadFile::Read(char* into, std::size_t size)
{
    // ReadFile counts in a DWORD; 1 GiB a call keeps every count far inside it.
    const DWORD wanted = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD count = 0;
    if (!ReadFile(Handle(handle_), into, wanted, &count, nullptr))
        ThrowInOutError(path_, messages::kCannotRead, SystemErrorText(GetLastError()));
    return count;
}

std::uint64_t TReadFile::Size() const
{
    LARGE_INTEGER size;
    return GetFileSizeEx(Handle(handle_), &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
}

void TReadFile::Seek(std::uint64_t offset)
{
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(Handle(handle_), to, nullptr, FILE_BEGIN))
        ThrowInOutError(path_, messages::kCannotRead, SystemErrorText(GetLastError()));
}

} // namespace wayfold
