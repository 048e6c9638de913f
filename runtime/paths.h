// Names taken from a path. The file name is the text after the last separator
// (backslash, slash or colon on Windows; slash elsewhere, where the other two are
// ordinary file-name characters). The extension runs from the last dot of the
// file name, the dot included, and is empty when there is none.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wayfold {

bool IsPathSeparator(char c);
// Whether a path names its file wherever the program runs: from the root
// ("/x"; on Windows "X:\x" or "\\server\share\x"), not from the current folder.
bool IsAbsolutePath(std::string_view path);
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
// `name` in `folder`, joined as the platform writes paths (a backslash on
// Windows), one separator between them.
std::string InFolder(std::string_view folder, std::string_view name);
// Keeps everything before the extension's dot, or appends when there is none.
std::string ChangeExtension(std::string_view path, std::string_view extension);
// Whether two names or paths are the same, in either case where file names
// ignore case.
bool SameNames(std::string_view a, std::string_view b);
// Whether `path` lies in `folder` or below it (names in either case where
// file names ignore case); never for an empty folder.
bool IsInsideFolder(std::string_view path, std::string_view folder);
// Whether `path` lies in a folder below `folder`, not in `folder` itself.
bool IsInSubfolderOf(std::string_view path, std::string_view folder);

// Whether one of the folders on `path` (not its file's name) is named one of
// `names`, ignoring ASCII case.
bool LiesInFolderNamed(std::string_view path, const std::vector<std::string>& names);

// Whether a file's name matches a command line's pattern, as cmd.exe's
// wildcards mean it: "*" any run of characters, "?" one character (not
// byte), ASCII letters in either case; ".*" at the end also takes a name
// without an extension ("*.*" every name), "." at the end only such names
// ("*."). A caller whose names differ in case beyond ASCII folds them first.
bool MatchesWildcard(std::string_view name, std::string_view pattern);

} // namespace wayfold
