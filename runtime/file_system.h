// What the program asks of the file system outside reading and writing text:
// what lies at a path, whether a folder may be written, and where the program
// and the user's configuration live. One implementation per platform.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wayfold {

// Link: a symbolic link, told only where links are not followed.
enum class TFileKind { Missing, File, Folder, Link, Other };

// Whether a status follows a symbolic link to what it leads to, or tells of
// the link itself (an output replaces the link, never what it leads to).
enum class TLinks { Follow, Stop };

// What lies at a path, as one status call of the system tells it.
struct TFileStatus {
    TFileKind Kind = TFileKind::Missing;
    bool ReadOnly = false; // marked so, whoever may write it
    unsigned Mode = 0;     // its permission bits (POSIX)
};

// Fills `status`: Missing only where nothing is there. Where the system
// cannot tell for another reason, its error code (errno, GetLastError());
// 0 otherwise.
unsigned long StatusOf(const std::string& path, TFileStatus& status, TLinks links = TLinks::Follow);

// Missing only where nothing is there; a status the system cannot give for
// any other reason (no access to the folder, a network share gone) raises the
// input/output error with `failure`, rather than pass for a missing file.
TFileKind KindOfFile(const std::string& path, std::string_view failure, TLinks links = TLinks::Follow);

// The file a symbolic link at `path` leads to, through every link on the
// way (a relative target taken from the link's folder), whether it exists
// or not; `path` itself where it is no link (always on Windows, whose
// replacing rename keeps no link anyway).
std::string LinkTarget(const std::string& path);

// Whether another program holds the file at `path` so that no rename could
// replace it: open without delete sharing (Windows: an editor's exclusive
// lock, Excel). A holder that shares delete is not counted: the rename
// replaces it where the system can, and is refused where it cannot. Never on
// POSIX, where a rename replaces any file.
bool IsHeldByAnotherProgram(const std::string& path);

// The system's answer for this process (its effective ids, ACLs, read-only
// mounts), not a reading of the folder's mode bits.
bool FolderIsWritable(const std::string& folder);

// Creates the folder, in a folder that exists (a home is never made on the
// way to its configuration folder); one that is there already is fine.
// Raises the input/output error naming the folder, with the reason the
// system gave for not making it, where it cannot be made.
void CreateFolder(const std::string& folder);

// The files a command-line argument names. Windows' shells hand "*" and "?"
// over as typed, and its console programs expand them: every file whose name
// matches the argument's last part, in name order (hidden and system files
// left out, as dir leaves them out), or the argument itself when none does
// (so that it is reported as a file that cannot be opened).
// Elsewhere the shell has expanded them, and an argument names one file.
std::vector<std::string> FilesMatching(const std::string& argument);

// The user's temporary folder, its names in their long form (Windows); empty
// on POSIX, where no archive viewer of note extracts into one fixed folder.
std::string TemporaryFolder();

// The user's profile folder (Windows' %USERPROFILE%, as the shell knows it);
// empty on POSIX, where the rule it serves has no use.
std::string UserProfileFolder();

// The running program's full path; empty when the system cannot tell.
std::string ExecutablePath();

// The user's configuration folder ($XDG_CONFIG_HOME where it is absolute, as
// the XDG rules say, or ~/.config, the home being $HOME where it is absolute,
// else the system's account entry; %APPDATA% on Windows); empty when there is
// none, or where the home is a folder that does not exist (a system
// account's "/nonexistent"), which is never made.
std::string UserConfigHome();

} // namespace wayfold
