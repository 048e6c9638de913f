#include "runtime/paths.h"

namespace wayfold {

// Backslash and colon are ordinary file-name characters here.
bool IsPathSeparator(char c) { return c == '/'; }

bool FileNamesIgnoreCase() { return false; }

bool IsAbsolutePath(std::string_view path) { return path.starts_with('/'); }

} // namespace wayfold
