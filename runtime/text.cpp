#include "runtime/text.h"

namespace wayfold {
namespace {

std::size_t SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1; // a stray continuation byte; decoded text never holds one
}

} // namespace

std::string ToLowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = ToLowerAscii(c);
    return lower;
}

bool EqualsIgnoringAsciiCase(std::string_view text, std::string_view lowerKey)
{
    if (text.size() != lowerKey.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (ToLowerAscii(text[i]) != lowerKey[i])
            return false;
    return true;
}

std::size_t Utf16Length(std::string_view utf8)
{
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

std::string_view Utf16Slice(std::string_view utf8, std::size_t start, std::size_t count)
{
    std::size_t byte = 0;
    std::size_t unit = 0;
    auto advance = [&](std::size_t target) {
        while (unit < target && byte < utf8.size()) {
            const auto length = SequenceLength(static_cast<unsigned char>(utf8[byte]));
            unit += length == 4 ? 2 : 1;
            byte += length;
        }
    };
    advance(start);
    const std::size_t begin = std::min(byte, utf8.size());
    advance(start + count);
    return utf8.substr(begin, std::min(byte, utf8.size()) - begin);
}

std::string_view CharacterAt(std::string_view utf8, std::size_t at)
{
    if (at >= utf8.size())
        return {};
    return utf8.substr(at, SequenceLength(static_cast<unsigned char>(utf8[at])));
}

void AppendXmlText(std::string& out, std::string_view text)
{
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else
            out += c;
    }
}

} // namespace wayfold
