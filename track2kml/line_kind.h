// Tests on a line's leading characters, counted in UTF-16 code units from 1.
#pragma once

#include "runtime/text.h"

#include <string_view>

namespace wayfold {

// The characters from position `first` (counted from 1) equal `ascii`.
inline bool CharactersAre(std::string_view line, std::size_t first, std::string_view ascii)
{
    const std::size_t end = first - 1 + ascii.size();
    if (line.size() >= end && IsAscii(line.substr(0, end)))
        return line.substr(first - 1, ascii.size()) == ascii;
    return Utf16Slice(line, first - 1, ascii.size()) == ascii;
}

// A GGA or GNS sentence of any talker: "$" first, "GGA" or "GNS" as characters 4 to 6.
inline bool IsGgaOrGns(std::string_view line)
{
    return !line.empty() && line[0] == '$'
        && (CharactersAre(line, 4, "GGA") || CharactersAre(line, 4, "GNS"));
}

} // namespace wayfold
