#include "runtime/read_file.h"

#include "runtime/errors.h"
#include "runtime/messages.h"
#include "runtime/paths.h"
#include "runtime/windows_text.h"

#include <windows.h>

namespace wayfold {

namespace {

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Delete sharing too: another program may rename or replace the file while
// it is read, as POSIX allows; what is read stays the file opened.
HANDLE OpenForReading(const std::string& path)
{
    return CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

} // namespace

TReadFile::TReadFile(const std::string& path) : path_(path)
{
    const HANDLE file = OpenForReading(path_);
    if (file == INVALID_HANDLE_VALUE)
        ThrowInOutError(path_, messages::kCannotOpen, SystemErrorText(GetLastError()));
    handle_ = reinterpret_cast<std::intptr_t>(file);
    opened_ = Version();
}

std::unique_ptr<TReadFile> TReadFile::OpenRegular(const std::string& path)
{
    // A folder cannot be opened so (no FILE_FLAG_BACKUP_SEMANTICS); a pipe or
    // a device can, and is refused by its type.
    const HANDLE file = OpenForReading(path);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return nullptr;
    }
    return std::unique_ptr<TReadFile>(new TReadFile(path, reinterpret_cast<std::intptr_t>(file)));
}

TReadFile::TScratchFill::TScratchFill(const std::string& besidePath, const std::string& shownPath)
    : besidePath_(besidePath)
{
    // Windows has no unnamed files: a hidden one that the system deletes
    // when its one handle closes, however the process ends. It is shared
    // with nobody, and its deletion is set pending at once, so that no sync
    // client or indexer can open it while it is read.
    HANDLE file = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; file == INVALID_HANDLE_VALUE; ++attempt) {
        const std::string name = WithFileName(besidePath,
                                              ".wayfold-" + std::to_string(GetCurrentProcessId()) + "-"
                                                  + std::to_string(GetTickCount64() + attempt) + ".tmp");
        file = CreateFileW(SystemPath(name).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        const DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (error && ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt >= 100))
            ThrowInOutError(besidePath, messages::kCannotCreate, SystemErrorText(error));
    }
    // Where a file system refuses it, the flag above still deletes the file.
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
    file_.reset(new TReadFile(shownPath, reinterpret_cast<std::intptr_t>(file)));
}

void TReadFile::TScratchFill::Write(std::string_view bytes)
{
    const HANDLE file = Handle(file_->handle_);
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr))
            ThrowInOutError(besidePath_, messages::kCannotWrite, SystemErrorText(GetLastError()));
        bytes.remove_prefix(written);
    }
}

std::shared_ptr<TReadFile> TReadFile::TScratchFill::Done()
{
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
    if (handle_ != -1)
        CloseHandle(Handle(handle_));
}

std::size_t TReadFile::ReadFromSystem(std::uint64_t offset, char* into, std::size_t size)
{
    // ReadFile counts in a DWORD; 1 GiB a call keeps every count far inside it.
    const DWORD wanted = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    // On a handle opened for synchronous reading, the OVERLAPPED structure
    // only says where to read; the call still returns when it is done.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD count = 0;
    if (!ReadFile(Handle(handle_), into, wanted, &count, &at)) {
        const DWORD error = GetLastError();
        if (error == ERROR_HANDLE_EOF)
            return 0;
        ThrowInOutError(path_, messages::kCannotRead, SystemErrorText(error));
    }
    return count;
}

TFileVersion TReadFile::Version() const
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(Handle(handle_), &information))
        return {};
    return {(static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow,
            static_cast<std::int64_t>((static_cast<std::uint64_t>(information.ftLastWriteTime.dwHighDateTime) << 32)
                                      | information.ftLastWriteTime.dwLowDateTime)};
}

std::uint64_t TReadFile::SizeNow() const
{
    LARGE_INTEGER size;
    return GetFileSizeEx(Handle(handle_), &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
}

} // namespace wayfold
