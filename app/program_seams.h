// Where the tests' own builds of the programs may change the environment the
// system gives, to make a conversion slow or a file system poorer. The
// shipped programs link program_seams_none.cpp, which changes nothing; the
// tests' builds link tests/seams/program_seams.cpp.
#pragma once

#include "runtime/environment.h"

namespace wayfold {

TEnvironment WithProgramSeams(TEnvironment environment);

} // namespace wayfold
