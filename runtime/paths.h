// Names taken from a path. The file name is the text after the last separator
// (backslash, slash or colon on Windows; slash elsewhere, where the other two are
// ordinary file-name characters). The extension runs from the last dot of the
// file name, the dot included, and is empty when there is none.
#pragma once

#include <string>
#include <string_view>

namespace wayfold {

bool IsPathSeparator(char c);
// Whether the platform's file names ignore the case of letters (a command-line
// file's output name and document name are then lower-cased).
bool FileNamesIgnoreCase();
std::string_view FileName(std::string_view path);
std::string_view Extension(std::string_view path);
// The file name without its extension.
std::string_view BaseName(std::string_view path);
// The folder of a path: "." for a bare file name, "/" for a file at the root;
// on Windows "X:\" for a file at a drive's root and "X:" for "X:name" (the
// drive's current folder).
std::string FolderOf(std::string_view path);
// The path with its file name replaced by `name`; empty for an empty path.
std::string WithFileName(std::string_view path, std::string_view name);
// Keeps everything before the extension's dot, or appends when there is none.
std::string ChangeExtension(std::string_view path, std::string_view extension);

} // namespace wayfold
