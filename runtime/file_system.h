// What the program asks of the file system outside reading and writing text:
// what lies at a path, whether a folder may be written, and where the program
// and the user's configuration live. One implementation per platform.
#pragma once

#include <string>

namespace wayfold {

enum class TFileKind { Missing, File, Folder, Other };

TFileKind KindOfFile(const std::string& path);

// A regular file that this process may open for reading. Opened without
// blocking, so that a FIFO or a device cannot hang the window.
bool CanOpenForReading(const std::string& path);

// The system's answer for this process (its effective ids, ACLs, read-only
// mounts), not a reading of the folder's mode bits.
bool FolderIsWritable(const std::string& folder);

// Creates the folder and every missing one above it; a failure shows when a
// file is written there.
void CreateFolders(const std::string& folder);

// The running program's full path; empty when the system cannot tell.
std::string ExecutablePath();

// The user's configuration folder ($XDG_CONFIG_HOME, or ~/.config; %APPDATA%
// on Windows); empty when there is none.
std::string UserConfigHome();

} // namespace wayfold
