#include "runtime/output_file_system.h"

#include "runtime/errors.h"
#include "runtime/paths.h"
#include "runtime/windows_text.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace wayfold {

struct TSystemFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool markedForDeletion = false; // the delete disposition took
    bool hidden = false;            // the hidden attribute took
};

void TSystemFileCloser::operator()(TSystemFile* file) const noexcept
{
    if (file->handle != INVALID_HANDLE_VALUE)
        CloseHandle(file->handle);
    delete file;
}

namespace output_system {

TError LastError() { return GetLastError(); }

void ThrowError(std::string_view path, std::string_view failure, TError error)
{
    ThrowInOutError(path, failure, SystemErrorText(error));
}

const TError kIsAFolder = ERROR_DIRECTORY;
const TError kAccessDenied = ERROR_ACCESS_DENIED;
bool IsInterrupted(TError) { return false; }
bool IsNameTaken(TError error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }
bool IsUnsupported(TError error) { return error == ERROR_NOT_SUPPORTED; }
bool FolderCannotSync(TError) { return true; }
bool IsBusy(TError error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
}

bool IsHeldByAnother(TError error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

// The replace deletes the old file: a read-only mark or a real access denial
// is found here, before the input is read, not after the whole conversion.
// A program that holds it for a moment (OneDrive uploading the last result,
// a virus scanner, a viewer) is waited for by the rename.
TError ProbeReplace(const std::string& path)
{
    // The entry itself: a link or junction is replaced, not what it leads to.
    const HANDLE probe =
        CreateFileW(SystemPath(path).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return GetLastError();
    CloseHandle(probe);
    return 0;
}

// The new file takes the folder's default security, not the old file's.
unsigned NewFileMode() { return 0; }

unsigned long long NameStamp() { return GetCurrentProcessId() * 1000003ull + GetTickCount64(); }

TSystemFile* NewSystemFile() { return new TSystemFile; }

// The named temporary file is found by its path; there is nothing to hold.
TError OpenFolder(TSystemFile&, const std::string&) { return 0; }

// Windows has no unnamed files: always a named temporary file.
TError CreateUnnamed(TSystemFile&, unsigned) { return ERROR_NOT_SUPPORTED; }

namespace {

BOOL SetDeleteOnClose(HANDLE handle, bool deleteOnClose)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleteOnClose ? TRUE : FALSE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
}

// Sets or clears the hidden attribute through the handle; the times stay
// (0 leaves each as it is).
BOOL SetHidden(HANDLE handle, bool hidden)
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information))
        return FALSE;
    const DWORD attributes = hidden ? (information.dwFileAttributes | FILE_ATTRIBUTE_HIDDEN)
                                    : (information.dwFileAttributes & ~FILE_ATTRIBUTE_HIDDEN);
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
}

} // namespace

TError CreateNamed(TSystemFile& file, const std::string& name, unsigned)
{
    // Shared all ways; while its deletion is pending Windows lets nobody
    // else open it. Hidden, as Explorer need not show it, where the file
    // system lets it be (and then shown again before the rename).
    file.handle = CreateFileW(SystemPath(name).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.handle == INVALID_HANDLE_VALUE)
        return GetLastError();
    file.hidden = SetHidden(file.handle, true);
    return 0;
}

// The system deletes the file when its last handle closes, however the
// process ends (Task Manager, a logoff, a crash), until Keep() undoes it. A
// file system that cannot do it (some network redirectors) keeps the file,
// which Remove() deletes on every path the program controls. A file shown
// again for a rename that failed is hidden again.
TError MarkForDeletion(TSystemFile& file)
{
    if (!file.hidden && !file.markedForDeletion && file.handle != INVALID_HANDLE_VALUE)
        file.hidden = SetHidden(file.handle, true);
    if (!SetDeleteOnClose(file.handle, true))
        return GetLastError();
    file.markedForDeletion = true;
    return 0;
}

// Just before the rename, after the flush: a process ended at any point
// before leaves nothing. The file that is to take the output's place is
// shown again, or the output would be hidden.
TError Keep(TSystemFile& file)
{
    if (file.hidden) {
        if (!SetHidden(file.handle, false))
            return GetLastError();
        file.hidden = false;
    }
    if (!file.markedForDeletion)
        return 0;
    if (!SetDeleteOnClose(file.handle, false))
        return GetLastError();
    file.markedForDeletion = false;
    return 0;
}

TError Link(TSystemFile&, const std::string&) { return ERROR_NOT_SUPPORTED; }

TError CopyInto(TSystemFile&, const std::string&, unsigned, std::uint64_t) { return ERROR_NOT_SUPPORTED; }

// Each block is written by the worker itself, whose write a stop cuts short
// (CancelSynchronousIo), and through the system's cache.
bool WritesBehind() { return false; }
TError WriteDirectly(TSystemFile&, bool) { return ERROR_NOT_SUPPORTED; }

long Write(TSystemFile& file, const void* data, std::size_t size)
{
    // WriteFile counts in a DWORD; 1 GiB a call keeps every count far inside it.
    const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD count = 0;
    return WriteFile(file.handle, data, chunk, &count, nullptr) ? static_cast<long>(count) : -1;
}

TError Truncate(TSystemFile& file, std::uint64_t size)
{
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFilePointerEx(file.handle, to, nullptr, FILE_BEGIN) || !SetEndOfFile(file.handle))
        return GetLastError();
    return 0;
}

// Windows writes a file's cached pages by itself as they age, and a flush
// on a helper thread would gain nothing: the handle is synchronous, so
// Windows would hold every write back while FlushFileBuffers runs.
// FlushFileBuffers at the end waits for what is left.
void Written(TSystemFile&, std::uint64_t, const TSyncStep&) noexcept {}
void TruncatedTo(TSystemFile&, std::uint64_t) noexcept {}
TError FinishSyncBehind(TSystemFile&) noexcept { return 0; }

TError SyncData(TSystemFile& file) { return FlushFileBuffers(file.handle) ? 0 : GetLastError(); }

// The rename's record on the disk: a flush of the renamed file's handle
// writes its metadata too.
TError SyncFolder(TSystemFile& file) { return FlushFileBuffers(file.handle) ? 0 : GetLastError(); }

TError CloseFile(TSystemFile& file)
{
    if (file.handle == INVALID_HANDLE_VALUE)
        return 0;
    const HANDLE handle = file.handle;
    file.handle = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) ? 0 : GetLastError();
}

namespace {

// FileRenameInfoEx, which the headers name only for a later target.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// Renames the open file to `ntPath`, a full path in the "\??\C:\..." form:
// the call puts the name through the same DOS-to-NT conversion as any path
// (which is why a name relative to the current folder is taken), and that
// form is the one it passes through unchanged.
// `posix`: FileRenameInfoEx, replacing with POSIX semantics (Windows 10 1607
// and later, on NTFS), which replaces a file that others hold open with delete
// sharing; otherwise the classic FileRenameInfo with ReplaceIfExists (Windows
// 7, FAT, exFAT, SMB).
TError RenameByHandle(HANDLE file, const std::wstring& ntPath, bool posix)
{
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + (ntPath.size() + 1) * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    if (posix)
        rename->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    else
        rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(ntPath.size() * sizeof(wchar_t));
    std::copy(ntPath.begin(), ntPath.end(), rename->FileName);
    return SetFileInformationByHandle(file, posix ? kFileRenameInfoEx : FileRenameInfo, rename,
                                      static_cast<DWORD>(buffer.size()))
        ? 0
        : GetLastError();
}

} // namespace

// Through the handle that wrote the file, never by its name: between a close
// and an open by name, a virus scanner, the search indexer or OneDrive woken
// by the close could take the finished file without delete sharing, and no
// rename could then move it. While this handle (which has DELETE access) is
// open, nobody can.
TError Rename(TSystemFile& file, const std::string&, const std::string& path)
{
    // The full path, as the kernel names it: "\\?\C:\..." and "\\?\UNC\..." are
    // its "\??\C:\..." and "\??\UNC\..." (a name alone would be taken
    // against the current folder, not the file's).
    std::wstring ntPath = SystemPath(path);
    if (ntPath.starts_with(LR"(\\?\)"))
        ntPath[1] = L'?';
    const TError error = RenameByHandle(file.handle, ntPath, true);
    // Whatever else refused the POSIX rename (an older Windows, a file system
    // or filter that lacks the class, a read-only mark it treats otherwise),
    // the classic one is tried; a sharing violation is another program's,
    // which the classic rename would meet as well.
    if (error && error != ERROR_SHARING_VIOLATION)
        return RenameByHandle(file.handle, ntPath, false);
    return error;
}

void RemoveLeftovers(TSystemFile&, const std::string& folder) noexcept
{
    std::wstring pattern = SystemPath(folder);
    if (!pattern.ends_with(L'\\'))
        pattern += L'\\';
    const std::wstring in = pattern;
    pattern += Widen(kTemporaryPrefix) + L"*" + Widen(kTemporarySuffix);
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& time) {
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    };
    constexpr std::int64_t kTicksASecond = 10'000'000;
    do {
        // The search matches short names too: the long one is checked again.
        constexpr DWORD kNotOurs = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY;
        if ((found.dwFileAttributes & kNotOurs) || !(found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN)
            || !IsTemporaryName(Narrow(found.cFileName))
            || ticks(now) - ticks(found.ftLastWriteTime) < kLeftoverSeconds * kTicksASecond)
            continue;
        // Shared with nobody: a file that any program has open, a run's
        // included, is refused here and stays.
        const HANDLE leftover = CreateFileW((in + found.cFileName).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (leftover == INVALID_HANDLE_VALUE)
            continue;
        SetDeleteOnClose(leftover, true);
        CloseHandle(leftover);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

void Remove(TSystemFile&, const std::string& temporaryPath) noexcept { DeleteFileW(SystemPath(temporaryPath).c_str()); }

} // namespace output_system
} // namespace wayfold
