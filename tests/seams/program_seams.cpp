// The tests' builds of the programs: stand-ins chosen by the environment, so
// that a test can act while a conversion runs.
//   WAYFOLD_TEST_BLOCK_PAUSE_MS=N    input read in 16 KiB blocks, N ms after each
//   WAYFOLD_TEST_STALL_READ_MS=N     the first block's read waits N ms in the
//                                    system (an online-only cloud file, a slow share)
//   WAYFOLD_TEST_STALL_FLUSH_MS=N    the commit's flush of the new file waits N ms
//                                    (a USB stick)
//   WAYFOLD_TEST_STALL_RENAME_MS=N   the commit's rename waits N ms (another
//                                    program holds the new file)
//   WAYFOLD_TEST_NO_UNNAMED_FILES=1  the folder cannot hold an unnamed file
//                                    (POSIX: as on vfat or some network shares)
//   WAYFOLD_TEST_STALL_UNTIL=PATH    a stall also ends once a file lies at PATH,
//                                    so that a test lets the call return when
//                                    it has seen what it waits for
// A stall is a call that nothing cuts short, as POSIX's are.
#include "app/program_seams.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace wayfold {
namespace {

std::chrono::milliseconds Milliseconds(const char* variable)
{
    const char* value = std::getenv(variable);
    return std::chrono::milliseconds(value && *value ? std::stoi(value) : 0);
}

// Waits `stall`, or until a file lies at `until` (when given), looked for
// every 20 ms.
void Stall(std::chrono::milliseconds stall, const std::string& until)
{
    if (until.empty()) {
        std::this_thread::sleep_for(stall);
        return;
    }
    const auto end = std::chrono::steady_clock::now() + stall;
    while (std::chrono::steady_clock::now() < end && !std::filesystem::exists(until))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

} // namespace

TEnvironment WithProgramSeams(TEnvironment environment)
{
    const char* untilVariable = std::getenv("WAYFOLD_TEST_STALL_UNTIL");
    const std::string until = untilVariable ? untilVariable : "";
    const auto pause = Milliseconds("WAYFOLD_TEST_BLOCK_PAUSE_MS");
    const auto readStall = Milliseconds("WAYFOLD_TEST_STALL_READ_MS");
    if (pause.count() > 0 || readStall.count() > 0) {
        environment.Reading.BlockSize = 16 << 10;
        auto stalled = std::make_shared<bool>(false);
        environment.Reading.AfterBlock = [pause, readStall, stalled, until] {
            if (!std::exchange(*stalled, true))
                Stall(readStall, until);
            std::this_thread::sleep_for(pause);
        };
    }
    if (const auto flushStall = Milliseconds("WAYFOLD_TEST_STALL_FLUSH_MS"); flushStall.count() > 0) {
        environment.Output.Sync = [flushStall, until](TOutputSyncTarget target, const TOutputStep& system) {
            if (target == TOutputSyncTarget::FileData)
                Stall(flushStall, until);
            return system();
        };
    }
    if (const auto renameStall = Milliseconds("WAYFOLD_TEST_STALL_RENAME_MS"); renameStall.count() > 0) {
        environment.Output.Rename = [renameStall, until](const TOutputStep& system) {
            Stall(renameStall, until);
            return system();
        };
    }
    if (const char* refuse = std::getenv("WAYFOLD_TEST_NO_UNNAMED_FILES"); refuse && *refuse == '1') {
        environment.Output.CreateUnnamed = [](const TOutputStep&) {
            errno = EOPNOTSUPP;
            return false;
        };
    }
    return environment;
}

} // namespace wayfold
