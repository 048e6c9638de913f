#include "runtime/paths.h"

namespace wayfold {

std::string_view FileName(std::string_view path)
{
    for (std::size_t i = path.size(); i > 0; --i)
        if (IsPathSeparator(path[i - 1]))
            return path.substr(i);
    return path;
}

std::string_view Extension(std::string_view path)
{
    const std::string_view name = FileName(path);
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

std::string_view BaseName(std::string_view path)
{
    const std::string_view name = FileName(path);
    return name.substr(0, name.size() - Extension(path).size());
}

std::string FolderOf(std::string_view path)
{
    const std::string_view name = FileName(path);
    if (name.size() == path.size())
        return ".";
    const std::size_t separator = path.size() - name.size() - 1;
    if (separator == 0)
        return std::string(path.substr(0, 1)); // the root
    // "X:name" is in the drive's current folder, "X:" as it stands; "X:\name"
    // at its root, "X:\" (without the backslash, "X:" would be the current folder).
    if (path[separator] == ':' || (path[separator - 1] == ':' && IsPathSeparator(':')))
        return std::string(path.substr(0, separator + 1));
    return std::string(path.substr(0, separator));
}

std::string WithFileName(std::string_view path, std::string_view name)
{
    if (path.empty())
        return {};
    std::string result(path.substr(0, path.size() - FileName(path).size()));
    result += name;
    return result;
}

std::string ChangeExtension(std::string_view path, std::string_view extension)
{
    std::string result(path.substr(0, path.size() - Extension(path).size()));
    result += extension;
    return result;
}

} // namespace wayfold
