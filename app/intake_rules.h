// Where the window refuses to convert a file, so that an output does not land
// where it vanishes or nobody looks; the console program converts wherever a
// script says.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wayfold {

struct TIntakeRules {
    // Below which nothing is converted: the user's temporary folder on
    // Windows, in whose subfolders zip viewers extract the items dragged out
    // of an archive (Explorer's Temp1_name.zip, 7-Zip's 7zO...), so that an
    // output would vanish with them. Empty: anywhere (POSIX, a temporary
    // folder that is a drive's root or the profile).
    std::string ArchiveViewerFolder;
    // Folders, by name, in which a file is refused as one in ArchiveViewerFolder
    // is: its output would land where the user never looks (the Recycle Bin,
    // the browser's and Outlook's cache of opened attachments). None: anywhere.
    std::vector<std::string> HiddenFolderNames;

    // Whether the file at `path` is refused: it must be extracted or moved first.
    bool Refuses(std::string_view path) const;
};

// The folder whose subfolders hold what an archive viewer (Explorer, 7-Zip,
// WinRAR) extracts for a drag out of an opened archive: the temporary
// folder, unless that is a drive's root (TMP=R:\, a RAM disk) or the user's
// profile folder (no TEMP), where the rule would refuse far more; empty then.
std::string ArchiveViewerFolder(std::string_view temporaryFolder, std::string_view profileFolder);

} // namespace wayfold
