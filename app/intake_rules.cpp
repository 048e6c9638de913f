/*
 * Tests a path against the refused folders, and vets the temporary folder used in that test.
 */
#include "app/intake_rules.h"

#include "runtime/paths.h"

namespace wayfold {

bool TIntakeRules::Refuses(std::string_view path) const
{
    return IsInSubfolderOf(path, ArchiveViewerFolder) || LiesInFolderNamed(path, HiddenFolderNames);
}

std::string ArchiveViewerFolder(std::string_view temporaryFolder, std::string_view profileFolder)
{
    while (!temporaryFolder.empty() && IsPathSeparator(temporaryFolder.back()))
        temporaryFolder.remove_suffix(1);
    while (!profileFolder.empty() && IsPathSeparator(profileFolder.back()))
        profileFolder.remove_suffix(1);
    // A drive's root ("R:", "") holds no separator once its own is gone.
    const bool root = FileName(temporaryFolder).size() == temporaryFolder.size();
    const bool profile = !profileFolder.empty() && SameNames(temporaryFolder, profileFolder);
    // On Windows "C:\Temp\" is trimmed to 7 characters and its name "Temp" has 4, so it is no root
    // and, unless the profile, returns as "C:\Temp".
    return root || profile ? std::string() : std::string(temporaryFolder);
}

} // namespace wayfold
