// The system's steps of writing an output file that tests may stand in for,
// to make a disk run full or a step fail, or to watch the order. A stand-in
// is handed the system's own step, to call or not, and reports a failure as
// the system would (-1 or false, with errno or the last-error code set).
// Empty ones are the system's steps themselves.
#pragma once

#include <cstddef>
#include <functional>

namespace wayfold {

using TOutputWriteStep = std::function<long(const void* data, std::size_t size)>;
using TOutputStep = std::function<bool()>;
// The commit's flush of the file's data; of the folder's entry after the
// rename; and a flush of the data written so far, which the platform may run
// on a helper thread while the writing goes on.
enum class TOutputSyncTarget { FileData, Folder, DataBehind };

struct TOutputSeams {
    // Writes bytes to the file: the count written, or -1.
    std::function<long(const void* data, std::size_t size, const TOutputWriteStep& system)> Write;
    // Makes the temporary file without a name, where the system can.
    std::function<bool(const TOutputStep& system)> CreateUnnamed;
    // Gives an unnamed file its temporary name in the folder.
    std::function<bool(const TOutputStep& system)> Link;
    // Marks a named temporary file to vanish with the process, however it
    // ends (Windows' delete disposition); where refused, it does not.
    std::function<bool(const TOutputStep& system)> MarkForDeletion;
    // Lifts that mark for an attempt to rename the file (after a failed one
    // MarkForDeletion is called again).
    std::function<bool(const TOutputStep& system)> Keep;
    // Flushes the file's data to the disk, or the folder's entry (the
    // flush behind the writing is called on the helper thread).
    std::function<bool(TOutputSyncTarget target, const TOutputStep& system)> Sync;
    // Moves the complete file over the path (each try, where the rename waits).
    std::function<bool(const TOutputStep& system)> Rename;
};

} // namespace wayfold
