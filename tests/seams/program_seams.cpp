// The tests' builds of the programs: stand-ins chosen by the environment, so
// that a test can act while a conversion runs.
//   WAYFOLD_TEST_BLOCK_PAUSE_MS=N    input read in 16 KiB blocks, N ms after each
//   WAYFOLD_TEST_NO_UNNAMED_FILES=1  the folder cannot hold an unnamed file
//                                    (POSIX: as on vfat or some network shares)
#include "app/program_seams.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace wayfold {

TEnvironment WithProgramSeams(TEnvironment environment)
{
    if (const char* pause = std::getenv("WAYFOLD_TEST_BLOCK_PAUSE_MS")) {
        const std::chrono::milliseconds each(std::stoi(pause));
        environment.Reading.BlockSize = 16 << 10;
        environment.Reading.AfterBlock = [each] { std::this_thread::sleep_for(each); };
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
