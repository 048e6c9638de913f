// The system calls beneath TOutputFile, one implementation per platform
// (output_file_<platform>.cpp). Each is one call or a few; what to do with
// their results (the order, the retries, the errors) is TOutputFile's.
#pragma once

#include "runtime/output_file.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace wayfold::output_system {

// The program's own temporary files, the output's and a KMZ's document
// alike, are named ".wayfold-<stamp>[-<output's name>].tmp", hidden, beside
// the output. Their deletion is the system's state in memory: a power cut,
// a bug check or a forced reset leaves them, and a later run in that folder
// removes those older than any run could be (a run writes its file without
// a pause, or waits at most for a question about a held output).
inline constexpr std::string_view kTemporaryPrefix = ".wayfold-";
inline constexpr std::string_view kTemporarySuffix = ".tmp";
inline constexpr std::int64_t kLeftoverSeconds = 2 * 24 * 60 * 60;

inline bool IsTemporaryName(std::string_view name)
{
    return name.size() > kTemporaryPrefix.size() + kTemporarySuffix.size() && name.starts_with(kTemporaryPrefix)
        && name.ends_with(kTemporarySuffix);
}

// The platform's own error code: errno, or GetLastError()'s; 0 for success.
using TError = unsigned long;

TError LastError();
[[noreturn]] void ThrowError(std::string_view path, std::string_view failure, TError error);

// What the codes mean to the shared logic.
extern const TError kIsAFolder;
extern const TError kAccessDenied;
bool IsInterrupted(TError error);    // a call to try again at once
bool IsNameTaken(TError error);      // another file has the temporary name
bool IsUnsupported(TError error);    // the folder cannot hold an unnamed file
bool FolderCannotSync(TError error); // a file system that does not flush folders
bool IsBusy(TError error);           // another program holds the file for a moment
bool IsHeldByAnother(TError error);  // another program has the file open: the rename will wait

// Opens the existing file as the replace will need it, and closes it again:
// for writing (POSIX), for deleting (Windows, where a program that holds the
// file without sharing that blocks the rename until it lets go).
TError ProbeReplace(const std::string& path);

// The permissions of a new file: what the process's umask leaves of 0666.
unsigned NewFileMode();
// A number that differs between processes and calls, for temporary names.
unsigned long long NameStamp();

// A file not yet opened; TSystemFileCloser closes what it holds and frees it.
TSystemFile* NewSystemFile();

// The folder that will hold the file, opened once (POSIX: a descriptor, so
// that the temporary file can be found there even after the folder moved).
TError OpenFolder(TSystemFile& file, const std::string& folder);
// A file with no name in that folder; IsUnsupported() where there are none.
TError CreateUnnamed(TSystemFile& file, unsigned mode);
// A new file at `name`, which must not exist yet.
TError CreateNamed(TSystemFile& file, const std::string& name, unsigned mode);
// Gives the unnamed file the name `name` in its folder.
TError Link(TSystemFile& file, const std::string& name);
// Where an unnamed file cannot be given a name late (no /proc, say): creates
// `name`, copies the unnamed file's `size` bytes into it, and goes on with
// that file.
TError CopyInto(TSystemFile& file, const std::string& name, unsigned mode, std::uint64_t size);

// Marks the named temporary file to vanish when its last handle closes,
// however the process ends (Windows' delete disposition); POSIX has no such
// mark, and its unnamed file needs none.
TError MarkForDeletion(TSystemFile& file);
// The file is to stay once its handle closes: lifts that mark, where it was
// set. Called once all is written and flushed, just before each attempt to
// rename it; a failed attempt marks it again.
TError Keep(TSystemFile& file);

// Whether full blocks are written on a helper thread while the next one
// fills; where not, the worker writes each itself.
bool WritesBehind();
// Has the writes from now on go straight to the disk, past the system's
// cache (from buffers, offsets and sizes aligned to TOutputFile::
// kBlockAlignment), or back through it; an error where the file system
// refuses.
TError WriteDirectly(TSystemFile& file, bool direct);

// Bytes written, or -1 (LastError() tells why).
long Write(TSystemFile& file, const void* data, std::size_t size);
TError Truncate(TSystemFile& file, std::uint64_t size);

// A flush of the file's data as the shared logic makes it (through the
// tests' seams), callable from a helper thread: 0 or the error.
using TSyncStep = std::function<TError()>;

// Told after each write with the bytes written so far, and after a
// truncation: the platform keeps the data moving to the disk meanwhile
// (`syncBehind` where it flushes on a helper thread), so that the flush
// before the rename finds little left to do.
void Written(TSystemFile& file, std::uint64_t size, const TSyncStep& syncBehind) noexcept;
void TruncatedTo(TSystemFile& file, std::uint64_t size) noexcept;
// Waits for a flush that the platform runs behind the writing: the first
// error of any that failed so far (the system reports a failed write-back to
// one flush only, so it is kept until the commit), or 0.
TError FinishSyncBehind(TSystemFile& file) noexcept;
TError SyncData(TSystemFile& file);
// After the rename, the record of the file's new name (the folder's entry).
TError SyncFolder(TSystemFile& file);
// Closes the file; the folder stays open.
TError CloseFile(TSystemFile& file);
// Moves the file, still open, from its temporary name over `path` in the
// same folder, replacing what is there.
TError Rename(TSystemFile& file, const std::string& temporaryPath, const std::string& path);
// Removes from the folder the program's temporary files (IsTemporaryName)
// that an earlier run left behind when the system went down: regular files
// only, older than kLeftoverSeconds, and on Windows hidden, as the program
// makes them, and open in no program. Nothing else is touched.
void RemoveLeftovers(TSystemFile& file, const std::string& folder) noexcept;
// Removes the temporary file, through the folder where it can.
void Remove(TSystemFile& file, const std::string& temporaryPath) noexcept;

} // namespace wayfold::output_system
