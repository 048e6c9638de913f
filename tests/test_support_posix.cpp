// The helpers that run the built program and make read-only folders, on POSIX.
#include "test_support.h"
#include "test_support_posix.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace wayfold::test {

TProgramRun RunProgramHeadless(const std::filesystem::path& folder, const std::string& arguments,
                               const std::string& environment)
{
    // Standard error goes outside `folder`, which may be read-only.
    const TTempDir scratch;
    const auto err = scratch / "stderr.txt";
    const auto out = scratch / "stdout.txt";
    // `environment` follows the -u options, so it can set DISPLAY again after its removal.
    // `arguments` is unquoted and the shell splits it into words.
    const std::string command = "cd '" + folder.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "
        + environment + " ./wayfold " + arguments + " 2> '" + err.string() + "' > '" + out.string() + "' < /dev/null";
    const int status = std::system(command.c_str());
    // -1 means the shell did not exit normally. Both files are read before `scratch` is destroyed
    // and deletes them.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(err), ReadFile(out)};
}

TReadOnlyMount::TReadOnlyMount(std::filesystem::path folder) : folder_(std::move(folder))
{
    std::filesystem::create_directories(folder_);
    // The folder exists by now even when no mount follows.
    if (::geteuid() != 0) {
        why_ = "a read-only mount needs root";
        return;
    }
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=64m") != 0) {
        why_ = std::string("mount refused: ") + std::strerror(errno);
        return;
    }
    // Set only after success, so the destructor never unmounts what this object did not mount.
    mounted_ = true;
}

TReadOnlyMount::~TReadOnlyMount()
{
    // MNT_DETACH succeeds even while files are open. The mount must go before the folder can be
    // removed, so a TTempDir holding it has to outlive this object.
    if (mounted_)
        ::umount2(folder_.c_str(), MNT_DETACH);
}

bool TReadOnlyMount::MakeReadOnly()
{
    // A remount keeps the files already written; it is refused while one is open for writing.
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64m") != 0) {
        why_ = std::string("read-only remount refused: ") + std::strerror(errno);
        return false;
    }
    return true;
}

std::string FromRedirectedText(std::string written) { return written; }

} // namespace wayfold::test
