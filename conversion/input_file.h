// A file to convert, and how its output is named.
#pragma once

#include "runtime/read_file.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace wayfold {

// The file is read as given; its output lies beside it, under its file name
// with the new extension. Paths named on a Windows command line have always
// had that name, and the name inside the document, lower-cased; only those
// names are, so a folder whose names keep their case (WSL's) still works.
struct TInputFile {
    // Implicit: a path alone is a file read and named as given.
    TInputFile(std::string path, bool lowerCaseNames = false) : Path(std::move(path)), LowerCaseNames(lowerCaseNames) {}

    std::string Path;
    bool LowerCaseNames;
    // The file as the intake opened it, before its question: the file asked
    // about is the file converted, whatever is moved to its path meanwhile.
    // Null until then (a test's conversion opens the path itself).
    std::shared_ptr<TReadFile> Opened;

    // The open file to read; raises the input/output error where the path
    // must be opened now and cannot be.
    std::shared_ptr<TReadFile> Open() const;

    // The output's path: the same folder, the file name with `extension`.
    std::string OutputPath(std::string_view extension) const;
    // The file name without its extension, as the document names it.
    std::string DocumentName() const;
};

} // namespace wayfold
