// The program's command line as the conversions take it.
#pragma once

#include <string>
#include <vector>

namespace wayfold {

// Every argument is a file, in the order given: lower-cased on Windows,
// whose file names ignore case; unchanged where file names keep their case.
std::vector<std::string> CommandLinePaths(const std::vector<std::string>& arguments);

} // namespace wayfold
