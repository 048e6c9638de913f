#include "runtime/running_program.h"

#include <windows.h>

namespace wayfold {

void SearchLibrariesOnlyInSystemFolder()
{
    // Looked up: Windows 7 has it only with KB2533623.
    using TSetDefaultDllDirectories = BOOL(WINAPI*)(DWORD);
    if (const HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
        const auto setDefault = reinterpret_cast<TSetDefaultDllDirectories>(
            reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
        if (setDefault)
            setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
    SetDllDirectoryW(L""); // the current folder out of the search, on every version
}

// Held until the process ends, when Windows closes it.
void AnnounceRunning() { CreateMutexW(nullptr, FALSE, L"WayfoldRunning"); }

void ReplaceProgram(const std::string&, char**) {}

} // namespace wayfold
