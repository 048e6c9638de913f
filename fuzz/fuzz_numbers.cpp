// The number parsers on any text, and the fixed-point formatter on any double:
// its text parses back to a value that formats to the same text, within half
// a unit of the last decimal of the value it came from.
#include "runtime/fixed_format.h"
#include "runtime/numbers.h"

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
