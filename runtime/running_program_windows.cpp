#include "runtime/running_program.h"

#include <windows.h>

namespace wayfold {

// Held until the process ends, when Windows closes it.
void AnnounceRunning() { CreateMutexW(nullptr, FALSE, L"WayfoldRunning"); }

void ReplaceProgram(const std::string&, char**) {}

} // namespace wayfold
