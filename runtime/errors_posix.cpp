#include "runtime/errors.h"

#include <locale.h>
#include <cstring>

namespace wayfold {
namespace {

// The user's LC_MESSAGES (LC_ALL and LANG as the C library orders them),
// with UTF-8 as the character set the translation is given in. Made once;
// the program's own locale stays "C", so no number is ever read or written
// by the user's conventions.
locale_t UserMessagesLocale()
{
    static const locale_t locale = [] {
        locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        if (!utf8)
            return locale_t{};
        const locale_t messages = ::newlocale(LC_MESSAGES_MASK, "", utf8);
        if (!messages) {
            ::freelocale(utf8);
            return locale_t{};
        }
        return messages;
    }();
    return locale;
}

} // namespace

std::string SystemReason(int error)
{
    if (const locale_t locale = UserMessagesLocale())
        return ::strerror_l(error, locale);
    char buffer[256];
    return ::strerror_r(error, buffer, sizeof buffer);
}

} // namespace wayfold
