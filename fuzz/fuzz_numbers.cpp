// The number parsers on any text: the fast tier, reading a field of a line
// (up to the input's first comma, the rest of the input after it), gives
// wherever it takes the whole field the double std::from_chars gives, bit for
// bit, and ParseRealInLine agrees with ParseReal. And the fixed-point
// formatter on any double: its text parses back to a value that formats to
// the same text, within half a unit of the last decimal of the value it came
// from.
#include "runtime/errors.h"
#include "runtime/fixed_format.h"
#include "runtime/numbers.h"
#include "runtime/text_reader.h"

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

    const TLineCopy line(text);
    const TPaddedView field = TPaddedView(line).substr(0, text.find(','));
    const auto sameAsFromChars = [&](double fast) {
        std::string_view number = field;
        if (!number.empty() && number[0] == '+') // from_chars takes no '+'
            number.remove_prefix(1);
        double exact = 0;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), exact);
        if (error != std::errc() || end != number.data() + number.size()
            || std::memcmp(&fast, &exact, sizeof fast) != 0)
            std::abort();
    };
    if (double fast; !field.empty() && ReadPlainDecimalInLine(field, '.', fast) == field.size())
        sameAsFromChars(fast);
    const auto general = TryParseReal(field, '.');
    try {
        const double inLine = ParseRealInLine(field, '.');
        if (!general || std::memcmp(&inLine, &*general, sizeof inLine) != 0)
            std::abort();
    } catch (const ConversionError&) {
        if (general)
            std::abort();
    }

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
