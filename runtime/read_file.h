// A file opened for reading, its bytes fetched in blocks: the system's calls
// under the text reader. One implementation per platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace wayfold {

class TReadFile {
public:
    // Raises the input/output error naming `path` when it cannot be opened.
    explicit TReadFile(const std::string& path);
    ~TReadFile();
    TReadFile(const TReadFile&) = delete;
    TReadFile& operator=(const TReadFile&) = delete;

    // Up to `size` bytes; 0 at the end of the file.
    std::size_t Read(char* into, std::size_t size);
    // The file's size as it was opened; 0 where the system cannot tell.
    std::uint64_t Size() const;
    void Seek(std::uint64_t offset);

private:
    std::string path_;
    std::intptr_t handle_ = -1;
};

} // namespace wayfold
