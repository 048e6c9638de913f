#include "runtime/same_entry.h"

#include "runtime/windows_text.h"

#include <windows.h>

#include <optional>
#include <string_view>

namespace wayfold {
namespace {

// What the system reads of a path: up to its first NUL, in full, without
// the trailing dots and blanks of its last name (GetFullPathNameW drops
// them, as every call taking a path does).
std::wstring AsTheSystemReadsIt(const std::string& path) { return SystemPath(std::string_view(path.c_str())); }

// The name under which the folder lists the entry that `path` opens: its
// letters as stored (a case variant finds the stored name), the long form
// of a short name. None where nothing is there, or where the last name holds
// what a search would take for a wildcard (no file's name holds one).
std::optional<std::wstring> ListedName(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L"\\/");
    const std::wstring_view name = std::wstring_view(path).substr(slash == std::wstring::npos ? 0 : slash + 1);
    if (name.empty() || name.find_first_of(L"*?<>\"") != std::wstring_view::npos)
        return std::nullopt;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return std::nullopt;
    FindClose(search);
    return std::wstring(found.cFileName);
}

} // namespace

// Hard links are entries of their own, each listed under its own name; the
// spellings of one entry find its one stored name.
bool NamesTheSameEntry(const std::string& path, const std::string& otherPath)
{
    const std::wstring one = AsTheSystemReadsIt(path), other = AsTheSystemReadsIt(otherPath);
    if (one == other)
        return true;
    const std::optional<std::wstring> oneName = ListedName(one), otherName = ListedName(other);
    return oneName && otherName && *oneName == *otherName;
}

} // namespace wayfold
