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

void ThrowRealConversionError(std::string_view text) { throw ConversionError(Quoted(text, messages::kNotAReal)); }

std::string IntegerConversionMessage(std::string_view text) { return Quoted(text, messages::kNotAnInteger); }

void ThrowIntegerConversionError(std::string_view text) { throw ConversionError(IntegerConversionMessage(text)); }

void ThrowInOutError(std::string_view path, std::string_view failure, int error)
{
    ThrowInOutError(path, failure, std::generic_category().message(error));
}

void ThrowInOutError(std::string_view path, std::string_view failure, std::string_view reason)
{
    throw InOutError(path, failure, reason);
}

namespace {

std::string InOutMessage(std::string_view path, std::string_view rest)
{
    std::string message(messages::kInOutErrorStart);
    message += '"';
    message += path;
    message += rest;
    return message;
}

std::string AfterThePath(std::string_view failure, std::string_view reason)
{
    std::string rest = "\" ";
    rest += failure;
    rest += "。(";
    rest += reason;
    rest += ")";
    return rest;
}

} // namespace

InOutError::InOutError(std::string_view path, std::string_view failure, std::string_view reason)
    : std::runtime_error(InOutMessage(path, AfterThePath(failure, reason))), path_(path),
      rest_(AfterThePath(failure, reason))
{
}

std::string InOutError::Message(const TCodePage& fileNames) const
{
    std::string scratch;
    return InOutMessage(fileNames.Decode(path_, scratch), rest_);
}

std::string ErrorMessage(const std::exception& error, const TCodePage& fileNames)
{
    if (const auto* inOut = dynamic_cast<const InOutError*>(&error))
        return inOut->Message(fileNames);
    return error.what();
}

} // namespace wayfold
