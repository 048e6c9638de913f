// The number parsers on any text: the fast tiers (a word at a time from a
// padded copy, and digit by digit) give, wherever they take the whole text,
// the double std::from_chars gives, bit for bit. And the fixed-point
// formatter on any double: its text parses back to a value that formats to
// the same text, within half a unit of the last decimal of the value it came
// from.
#include "runtime/fixed_format.h"
#include "runtime/numbers.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace wayfold;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TryParseReal(text, '.');
    TryParseReal(text, ',');
    TryParseInteger(text);

    const auto sameAsFromChars = [&](double fast) {
        std::string_view number = text;
        if (!number.empty() && number[0] == '+') // from_chars takes no '+'
            number.remove_prefix(1);
        double exact = 0;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), exact);
        if (error != std::errc() || end != number.data() + number.size()
            || std::memcmp(&fast, &exact, sizeof fast) != 0)
            std::abort();
    };
    if (size > 0 && size <= 24) {
        char padded[24 + 32] = {};
        std::memcpy(padded, data, size);
        if (double fast; ReadShortDecimal(std::string_view(padded, sizeof padded), '.', fast) == size)
            sameAsFromChars(fast);
    }
    if (double fast; size > 0 && ReadShortDecimalByDigits(text, '.', fast) == size)
        sameAsFromChars(fast);

    if (size < 9)
        return 0;
    double value;
    std::memcpy(&value, data, sizeof value);
    const int decimals = data[8] % 10;
    if (!std::isfinite(value))
        return 0;
    const std::string formatted = FormatFixed(value, decimals);
    const auto parsed = TryParseReal(formatted);
    if (!parsed || FormatFixed(*parsed, decimals) != formatted)
        std::abort();
    const double unit = std::pow(10.0, -decimals);
    if (std::fabs(*parsed - value) > unit / 2 + std::fabs(value) * 1e-15)
        std::abort();
    return 0;
}
