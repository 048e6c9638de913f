#include "runtime/file_system.h"

#include "runtime/errors.h"
#include "runtime/messages.h"
#include "runtime/paths.h"
#include "runtime/windows_text.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <vector>

namespace wayfold {

// GetFileAttributesW tells of a link itself, never of what it leads to;
// either way, a replacing rename replaces the link.
unsigned long StatusOf(const std::string& path, TFileStatus& status, TLinks)
{
    status = {};
    const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : error;
    }
    status.Kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? TFileKind::Folder : TFileKind::File;
    status.ReadOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    return 0;
}

TFileKind KindOfFile(const std::string& path, std::string_view failure, TLinks links)
{
    TFileStatus status;
    if (const unsigned long error = StatusOf(path, status, links))
        ThrowInOutError(path, failure, SystemErrorText(error));
    return status.Kind;
}

std::string LinkTarget(const std::string& path) { return path; }

namespace {

// Opens the entry itself (a link or junction, not what it leads to) and
// closes it again: 0, or why it could not.
DWORD ProbeOpen(const std::string& path, DWORD access, DWORD sharing)
{
    const HANDLE probe = CreateFileW(SystemPath(path).c_str(), access, sharing, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return GetLastError();
    CloseHandle(probe);
    return 0;
}

bool IsSharingRefused(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

} // namespace

// Opened for deleting, as the replace will need it, with every sharing
// allowed: a handle that denies delete sharing refuses this, and so would
// refuse any rename over the file. One that shares delete (a viewer, Git
// Bash's tail -f, a Java program) lets it through: Windows 10 1607 and later
// replace such a file on NTFS; where the rename is the classic one (Windows 7
// and 8.1, FAT, exFAT, SMB) the commit's refused rename finds it.
bool IsHeldByAnotherProgram(const std::string& path)
{
    return IsSharingRefused(ProbeOpen(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
}

// Found out by trying: a file created in the folder and gone when closed.
bool FolderIsWritable(const std::string& folder)
{
    std::wstring probe = SystemPath(folder);
    if (!probe.ends_with(L'\\')) // a drive's root ends with one already
        probe += L'\\';
    probe += L".wayfold-probe-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

void CreateFolder(const std::string& folder)
{
    if (!CreateDirectoryW(SystemPath(folder).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        ThrowFolderError(folder, messages::kCannotCreate, SystemErrorText(GetLastError()));
}

namespace {

// As file names compare on Windows: the invariant culture's upper case.
std::wstring UpperCase(std::wstring_view text)
{
    std::wstring upper(text);
    if (!upper.empty())
        LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.data(), static_cast<int>(text.size()), upper.data(),
                      static_cast<int>(upper.size()), nullptr, nullptr, 0);
    return upper;
}

} // namespace

std::vector<std::string> FilesMatching(const std::string& argument)
{
    const std::string_view pattern = FileName(argument);
    if (pattern.find_first_of("*?") == std::string_view::npos)
        return {argument};
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileExW(SystemPath(argument).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                           nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE)
        return {argument};
    // The search also matches 8.3 short names ("*.kml" finds "walk.kml_old"
    // as WALK~1.KML): each long name is matched again, in Windows' own case.
    const std::string folded = Narrow(UpperCase(Widen(pattern)));
    do {
        // Hidden and system files (desktop.ini, Thumbs.db) are left out, as
        // dir leaves them out; named on their own they are taken.
        constexpr DWORD kLeftOut = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        if (!(found.dwFileAttributes & kLeftOut) && MatchesWildcard(Narrow(UpperCase(found.cFileName)), folded))
            names.emplace_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    if (names.empty())
        return {argument};
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE)
            == CSTR_LESS_THAN;
    });
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const std::wstring& name : names)
        paths.push_back(WithFileName(argument, Narrow(name)));
    return paths;
}

// GetTempPathW gives the 8.3 form where the user's name is long
// (C:\Users\KAZUHI~1\...), the shell the long one.
std::string TemporaryFolder()
{
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH)
        return {};
    std::wstring full(32768, L'\0');
    const DWORD longLength = GetLongPathNameW(folder, full.data(), static_cast<DWORD>(full.size()));
    if (longLength == 0 || longLength >= full.size())
        return Narrow(folder);
    full.resize(longLength);
    return Narrow(full);
}

std::string ExecutablePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return Narrow(path);
        }
        path.resize(path.size() * 2); // paths of any length
    }
}

namespace {

// A folder as the shell knows it, not as a variable (which anyone may
// change) says; empty where the shell cannot tell.
std::string KnownFolder(const KNOWNFOLDERID& id)
{
    wchar_t* folder = nullptr;
    std::string result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &folder)))
        result = Narrow(folder);
    CoTaskMemFree(folder);
    return result;
}

} // namespace

std::string UserProfileFolder() { return KnownFolder(FOLDERID_Profile); }

// The roaming application data folder.
std::string UserConfigHome() { return KnownFolder(FOLDERID_RoamingAppData); }

} // namespace wayfold
