// What Ctrl+V hands to the window: the files of a file manager's copy, or
// text that names files, one on each line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wayfold {

// The clipboard as the window finds it, in the file names' encoding: the
// files of a copy in the order given (a file manager's URLs, Explorer's
// CF_HDROP), and its text.
struct TClipboardFiles {
    std::vector<std::string> Files;
    std::string Text;
};

// The files to convert, in order: the copy's files where it has any; else
// those that the text names, every line that is not blank one path from the
// root, bare or in double quotes (Explorer's "Copy as path"), or a file: URI
// (a file manager's copy pasted as text). Text with a line that is no such
// path (prose) is no list of files: nothing. No file is looked at here: a
// path that names no file (one holding a NUL, "%00" in a URI too) is the
// run's to report.
std::vector<std::string> PastedFiles(const TClipboardFiles& clipboard);

// The path of a local file: URI ("file:///home/a%20b.gpx", "file://localhost/…",
// "file:///C:/…"), or empty for any other text.
std::string PathOfFileUri(std::string_view uri);

} // namespace wayfold
