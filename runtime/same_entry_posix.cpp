#include "runtime/same_entry.h"

#include "runtime/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string_view>

namespace wayfold {
namespace {

// What the system reads of a path.
std::string_view AsTheSystemReadsIt(const std::string& path) { return std::string_view(path.c_str()); }

// Whether the folder lists an entry of exactly this name. A name that opens
// a file without being listed is another's spelling on a folder that
// ignores case or form.
bool IsListed(const std::string& folder, std::string_view name)
{
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return false;
    bool listed = false;
    while (const dirent* entry = ::readdir(listing)) {
        if (name == entry->d_name) {
            listed = true;
            break;
        }
    }
    ::closedir(listing);
    return listed;
}

} // namespace

bool NamesTheSameEntry(const std::string& path, const std::string& otherPath)
{
    const std::string one(AsTheSystemReadsIt(path)), other(AsTheSystemReadsIt(otherPath));
    if (one == other)
        return true;
    struct stat oneInfo, otherInfo;
    if (::lstat(one.c_str(), &oneInfo) != 0 || ::lstat(other.c_str(), &otherInfo) != 0)
        return false;
    if (oneInfo.st_dev != otherInfo.st_dev || oneInfo.st_ino != otherInfo.st_ino)
        return false;
    // One file: two entries where the folder lists both names (hard links),
    // one entry spelled twice where it does not list one of them. Only here,
    // where the two are one file already, is the folder read.
    const std::string folder = FolderOf(one);
    return !IsListed(folder, FileName(one)) || !IsListed(folder, FileName(other));
}

} // namespace wayfold
