// The formats the intake knows, one row each: the extension that names it,
// what it becomes (the format's output and reading), and what is said where
// the datum shift is asked for but the format takes none. A new format is a
// reading in its layer and one row here.
#pragma once

#include "conversion/conversion_frame.h"

#include <string_view>

namespace wayfold {

struct TFormatRow {
    std::string_view Extension; // in lower case, with its dot; empty: every file no other row names
    const TFormat& Format;
    std::string_view DatumNotice; // empty where the datum shift applies
};

// The row of the file at `path`, by its extension in any case; a file that
// no row names is a track log, whose lines tell NMEA, RAW, CSV and POT apart.
const TFormatRow& FormatOf(std::string_view path);

} // namespace wayfold
