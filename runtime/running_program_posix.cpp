/*
 * Replaces the process through execv, which returns only on failure; the rest is empty.
 */
#include "runtime/running_program.h"

#include <unistd.h>

namespace wayfold {

void SearchLibrariesOnlyInSystemFolder() {}

void AnnounceRunning() {}

void ReplaceProgram(const std::string& program, char** argv) { ::execv(program.c_str(), argv); }

} // namespace wayfold
