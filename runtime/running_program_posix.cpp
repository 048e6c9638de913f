#include "runtime/running_program.h"

namespace wayfold {

void AnnounceRunning() {}

} // namespace wayfold
