// Text to number, for every number the formats hold. The accepted spellings are
// the same for all of them: an optional sign, digits with an optional fraction
// (at least one digit in all) and an optional exponent; integers take a sign and
// decimal digits within 32 bits. No blanks, hexadecimal, inf/nan or grouping.
#pragma once

#include "runtime/digit_words.h"
#include "runtime/padded_text.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace wayfold {

// `decimalSeparator` is '.' for NMEA, KML and POT text, and the user's separator
// for RAW and CSV records.
std::optional<double> TryParseReal(std::string_view text, char decimalSeparator = '.');
std::optional<std::int32_t> TryParseInteger(std::string_view text);

// As above, but text that is no number raises the conversion error quoting it.
double ParseReal(std::string_view text, char decimalSeparator = '.');

// Numbers inside a line that a reader handed out, which may be read past its
// end (runtime/padded_text.h): the common plain decimal (a sign, at most seven
// whole digits, at most eight of a fraction, no exponent) is read where it
// stands, a word at a time; every other spelling goes to ParseReal.

// The plain decimal at the start of `text`: its length, or 0 where another
// spelling, or none, stands there. The length may pass the end of `text`
// where digits go on after it.
inline std::size_t ReadPlainDecimalInLine(TPaddedView text, char decimalSeparator, double& value)
{
    return digit_words::ReadCommonDecimal(text.data(), decimalSeparator, value);
}

// ParseReal of a field of such a line.
inline double ParseRealInLine(TPaddedView field, char decimalSeparator = '.')
{
    if (double value; !field.empty() && ReadPlainDecimalInLine(field, decimalSeparator, value) == field.size())
        return value;
    return ParseReal(field, decimalSeparator);
}

std::int32_t ParseInteger(std::string_view text);

} // namespace wayfold
