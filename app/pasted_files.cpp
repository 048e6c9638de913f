#include "app/pasted_files.h"

#include "runtime/paths.h"
#include "runtime/text.h"

namespace wayfold {
namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = ToLowerAscii(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::string_view TrimBlanks(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A line of pasted text as a path: quotes around it taken off, a file: URI
// decoded.
std::string PathOfLine(std::string_view line)
{
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"')
        line = line.substr(1, line.size() - 2);
    if (line.size() > 5 && EqualsIgnoringAsciiCase(line.substr(0, 5), "file:"))
        return PathOfFileUri(line);
    return std::string(line);
}

} // namespace

std::string PathOfFileUri(std::string_view uri)
{
    if (uri.size() < 5 || !EqualsIgnoringAsciiCase(uri.substr(0, 5), "file:"))
        return {};
    uri.remove_prefix(5);
    if (uri.starts_with("//")) { // an authority: this machine's only
        uri.remove_prefix(2);
        const std::size_t slash = uri.find('/');
        const std::string_view host = uri.substr(0, slash);
        if (slash == std::string_view::npos || !(host.empty() || EqualsIgnoringAsciiCase(host, "localhost")))
            return {};
        uri.remove_prefix(slash);
    }
    if (!uri.starts_with('/'))
        return {};
    std::string path;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size() && HexValue(uri[i + 1]) >= 0 && HexValue(uri[i + 2]) >= 0) {
            // "%00" too: a name holding a NUL, which the intake reports as
            // naming no file.
            path += static_cast<char>(HexValue(uri[i + 1]) * 16 + HexValue(uri[i + 2]));
            i += 2;
        } else if (uri[i] == '?' || uri[i] == '#') {
            break;
        } else {
            path += uri[i];
        }
    }
    // "/C:/folder/file": a drive's path, as Windows writes it in a URI.
    if (path.size() >= 3 && path[2] == ':' && ((path[1] | 0x20) >= 'a' && (path[1] | 0x20) <= 'z'))
        path.erase(0, 1);
    return path;
}

std::vector<std::string> PastedFiles(const TClipboardFiles& clipboard)
{
    if (!clipboard.Files.empty())
        return clipboard.Files;
    std::vector<std::string> files;
    std::string_view text = clipboard.Text;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = TrimBlanks(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty())
            continue;
        // From the root only: a bare name would be looked for in whatever
        // folder the program happened to start in. Only the text is looked
        // at: this runs on the window's thread, where a path on a share that
        // does not answer would freeze the window; the run says which files
        // it cannot open, as for a drop of files that vanished.
        std::string path = PathOfLine(line);
        if (!IsAbsolutePath(path))
            return {};
        files.push_back(std::move(path));
    }
    return files;
}

} // namespace wayfold
