#include "runtime/code_page.h"

#include <cerrno>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <mutex>

namespace wayfold {

// An iconv_t keeps the state of its conversion, and glibc's may not be used
// by two threads at once: copies of a code page share one, and the window's
// thread and a run's worker may decode at the same moment (a settings error,
// a file's name). Each conversion holds the converter's lock; none waits for
// long, and a worker alone never contends.
struct TCodePage::TConverter {
    std::mutex guard;
    iconv_t toUtf8 = reinterpret_cast<iconv_t>(-1);
    iconv_t fromUtf8 = reinterpret_cast<iconv_t>(-1);
    ~TConverter()
    {
        if (toUtf8 != reinterpret_cast<iconv_t>(-1))
            iconv_close(toUtf8);
        if (fromUtf8 != reinterpret_cast<iconv_t>(-1))
            iconv_close(fromUtf8);
    }
};

std::shared_ptr<TCodePage::TConverter> TCodePage::OpenConverter(const std::string& charset)
{
    auto converter = std::make_shared<TConverter>();
    converter->toUtf8 = iconv_open("UTF-8", charset.c_str());
    converter->fromUtf8 = iconv_open(charset.c_str(), "UTF-8");
    if (converter->toUtf8 == reinterpret_cast<iconv_t>(-1) || converter->fromUtf8 == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    return converter;
}

// LC_CTYPE's character set, from the user's own locale (not this process's,
// which stays "C" for the number formats).
std::string TCodePage::SystemCharset()
{
    locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (user == static_cast<locale_t>(0))
        return "UTF-8";
    const std::string charset = nl_langinfo_l(CODESET, user);
    freelocale(user);
    return charset;
}

namespace {

// Converts all of `in` to `out`. Where the converter refuses a sequence,
// `replacement` is written and `skip` tells how many bytes to pass over.
template <typename Skip>
void ConvertAll(iconv_t converter, std::string_view in, std::string& out, std::string_view replacement, Skip skip)
{
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char* next = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char chunk[4096];
    while (left > 0) {
        char* written = chunk;
        std::size_t room = sizeof chunk;
        const std::size_t result = iconv(converter, &next, &left, &written, &room);
        const int error = errno; // before the append, which may allocate
        out.append(chunk, written - chunk);
        if (result == static_cast<std::size_t>(-1) && error != E2BIG) {
            out += replacement;
            const std::size_t passed = skip(std::string_view(next, left));
            next += passed;
            left -= passed;
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

} // namespace

void TCodePage::DecodeWith(TConverter& converter, std::string_view bytes, std::string& out)
{
    const std::lock_guard lock(converter.guard);
    // A byte that does not decode, or a sequence the end cuts off: one
    // replacement character per byte.
    ConvertAll(converter.toUtf8, bytes, out, kReplacementCharacter, [](std::string_view) { return 1; });
}

void TCodePage::EncodeWith(TConverter& converter, std::string_view utf8, std::string& out)
{
    const std::lock_guard lock(converter.guard);
    // A character the code page lacks becomes one '?'.
    ConvertAll(converter.fromUtf8, utf8, out, "?", [](std::string_view rest) {
        std::size_t length = 1;
        while (length < rest.size() && (static_cast<unsigned char>(rest[length]) & 0xC0) == 0x80)
            ++length;
        return length;
    });
}

} // namespace wayfold
