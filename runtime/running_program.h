// The running program as other programs see it.
#pragma once

namespace wayfold {

// Lets a setup see that the program runs, so that it does not replace the
// program under a running copy: on Windows a named mutex ("WayfoldRunning"),
// which the setup opens, held until the process ends; nothing elsewhere,
// where packages replace running programs safely.
void AnnounceRunning();

} // namespace wayfold
