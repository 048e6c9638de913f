#include "app/command_line.h"

#include "runtime/paths.h"
#include "runtime/text.h"

namespace wayfold {

std::vector<std::string> CommandLinePaths(const std::vector<std::string>& arguments)
{
    std::vector<std::string> paths;
    paths.reserve(arguments.size());
    for (const std::string& argument : arguments)
        paths.push_back(FileNamesIgnoreCase() ? ToLowerAscii(argument) : argument);
    return paths;
}

} // namespace wayfold
