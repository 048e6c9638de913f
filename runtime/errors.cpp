#include "runtime/errors.h"

#include "runtime/messages.h"

#include <cstring>
#include <system_error>

namespace wayfold {

namespace {

std::string Quoted(std::string_view text, std::string_view sentence)
{
    std::string message;
    message.reserve(text.size() + sentence.size() + 2);
    message += '\'';
    for (const char c : text) {
        if (c == '\0')
            message += "\u2400"; // a NUL would cut the message short where it is shown
        else
            message += c;
    }
    message += '\'';
    message += sentence;
    return message;
}

} // namespace

void ThrowRealConversionError(std::string_view text)
{
    throw ConversionError(Quoted(text, messages::kNotAReal));
}

std::string IntegerConversionMessage(std::string_view text) { return Quoted(text, messages::kNotAnInteger); }

void ThrowIntegerConversionError(std::string_view text) { throw ConversionError(IntegerConversionMessage(text)); }

void ThrowInOutError(std::string_view path, std::string_view failure, int error)
{
    ThrowInOutError(path, failure, std::generic_category().message(error));
}

void ThrowInOutError(std::string_view path, std::string_view failure, std::string_view reason)
{
    std::string message(messages::kInOutErrorStart);
    message += '"';
    message += path;
    message += "\" ";
    message += failure;
    message += "。(";
    message += reason;
    message += ")";
    throw InOutError(message);
}

} // namespace wayfold
