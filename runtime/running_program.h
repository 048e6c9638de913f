// The running program as other programs see it.
#pragma once

#include <string>

namespace wayfold {

// Libraries that the program or the system load later (COM's, the shell's)
// come only from Windows' own folder, never from the program's folder or the
// current one, where a planted DLL (beside a zip extracted in Downloads)
// would run. Called first thing; nothing on POSIX.
void SearchLibrariesOnlyInSystemFolder();

// Lets a setup see that the program runs, so that it does not replace the
// program under a running copy: on Windows a named mutex ("WayfoldRunning"),
// which the setup opens, held until the process ends; nothing elsewhere,
// where packages replace running programs safely.
void AnnounceRunning();

// Hands the process over to `program`, with the same arguments `argv`
// (POSIX's execv); returns only where that cannot be done, as where no such
// program exists, and on Windows, which has no such call.
void ReplaceProgram(const std::string& program, char** argv);

} // namespace wayfold
