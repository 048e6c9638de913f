// Text to number, for every number the formats hold. The accepted spellings are
// the same for all of them: an optional sign, digits with an optional fraction
// (at least one digit in all) and an optional exponent; integers take a sign and
// decimal digits within 32 bits. No blanks, hexadecimal, inf/nan or grouping.
#pragma once

#include "runtime/digit_words.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace wayfold {

// `decimalSeparator` is '.' for NMEA, KML and POT text, and the user's separator
// for RAW and CSV records.
std::optional<double> TryParseReal(std::string_view text, char decimalSeparator = '.');
std::optional<std::int32_t> TryParseInteger(std::string_view text);

// ReadShortDecimal without its inline first try: a word at a time while
// eight bytes are left, then digit by digit.
std::size_t ReadShortDecimalByDigits(std::string_view text, char decimalSeparator, double& value);

// Reads a plain decimal (a sign, at most 15 digits, one separator, no
// exponent) at the start of `text`, for callers that scan fields themselves.
// Returns how many characters it took, or 0 when the text does not start with
// such a number; text that goes on with more digits or an exponent is left to
// TryParseReal. It reads ahead of the number's end, never past `text`.
inline std::size_t ReadShortDecimal(std::string_view text, char decimalSeparator, double& value)
{
    if (text.size() >= digit_words::kCommonDecimalReach)
        if (const std::size_t length = digit_words::ReadCommonDecimal(text.data(), decimalSeparator, value))
            return length;
    return ReadShortDecimalByDigits(text, decimalSeparator, value);
}

// As above, but text that is no number raises the conversion error quoting it.
double ParseReal(std::string_view text, char decimalSeparator = '.');

// ParseReal of `text`'s first `length` characters, where the text goes on
// past them (a field and the rest of its line): the digits are then read
// eight at a time up to the field's end.
inline double ParseRealField(std::string_view text, std::size_t length, char decimalSeparator = '.')
{
    if (double value; length > 0 && ReadShortDecimal(text, decimalSeparator, value) == length)
        return value;
    return ParseReal(text.substr(0, length), decimalSeparator);
}

std::int32_t ParseInteger(std::string_view text);

} // namespace wayfold
