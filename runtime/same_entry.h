// Whether two names of one folder are one entry as the system reads them.
// A name can reach the system otherwise than it is written: cut at its first
// NUL (every system call takes a C string), without its trailing dots and
// blanks (Windows), or matched in another case or form (a folder that
// ignores case: NTFS, FAT, exFAT, APFS, ext4's casefold). An output under
// such a name would be written over its own input. One implementation per
// platform.
#pragma once

#include <string>

namespace wayfold {

// True where `path` and `otherPath`, two paths of one folder (the same text
// up to the file name), name one and the same entry of it. Two links of one
// file (a hard link; a symbolic link is an entry of its own) are two
// entries: replacing one leaves the other. False where either names nothing,
// or where the system cannot tell.
bool NamesTheSameEntry(const std::string& path, const std::string& otherPath);

} // namespace wayfold
