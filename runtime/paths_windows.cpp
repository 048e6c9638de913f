#include "runtime/paths.h"

namespace wayfold {

// A folder ends at a backslash, a slash or a drive's colon.
bool IsPathSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

bool FileNamesIgnoreCase() { return true; }

bool IsAbsolutePath(std::string_view path)
{
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    if (path.size() >= 2 && separator(path[0]) && separator(path[1]))
        return true; // a share's path, or "\\?\"
    const char drive = static_cast<char>(path.empty() ? 0 : path[0] | 0x20);
    return path.size() >= 3 && drive >= 'a' && drive <= 'z' && path[1] == ':' && separator(path[2]);
}

} // namespace wayfold
