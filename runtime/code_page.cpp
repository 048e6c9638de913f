#include "runtime/code_page.h"

#include "runtime/text.h"

#include <cerrno>
#include <clocale>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <stdexcept>

namespace wayfold {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at `p`, or 0 when it is broken.
std::size_t ValidSequence(const unsigned char* p, std::size_t available)
{
    const unsigned char lead = p[0];
    if (lead < 0x80)
        return 1;
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (available < length || p[1] < low || p[1] > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    return length;
}

bool IsUtf8Name(std::string_view charset)
{
    const std::string lower = ToLowerAscii(charset);
    return lower == "utf-8" || lower == "utf8" || lower == "ansi_x3.4-1968" || lower == "ascii"
        || lower == "us-ascii" || lower.empty();
}

} // namespace

struct TCodePage::TConverter {
    iconv_t toUtf8 = reinterpret_cast<iconv_t>(-1);
    iconv_t fromUtf8 = reinterpret_cast<iconv_t>(-1);
    ~TConverter()
    {
        if (toUtf8 != reinterpret_cast<iconv_t>(-1)) iconv_close(toUtf8);
        if (fromUtf8 != reinterpret_cast<iconv_t>(-1)) iconv_close(fromUtf8);
    }
};

std::string_view RepairUtf8(std::string_view bytes, std::string& scratch)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const std::size_t length = ValidSequence(p + i, n - i);
        if (length == 0)
            break;
        i += length;
    }
    if (i == n)
        return bytes;
    scratch.assign(bytes.data(), i);
    while (i < n) {
        const std::size_t length = ValidSequence(p + i, n - i);
        if (length == 0) {
            scratch += kReplacement;
            ++i;
        } else {
            scratch.append(bytes.data() + i, length);
            i += length;
        }
    }
    return scratch;
}

TCodePage TCodePage::Named(std::string_view charset)
{
    TCodePage page;
    if (IsUtf8Name(charset)) {
        page.name_ = "UTF-8";
        return page;
    }
    std::string name(charset);
    const std::string lower = ToLowerAscii(name);
    if (lower == "shift_jis" || lower == "sjis" || lower == "shift-jis" || lower == "windows-31j")
        name = "CP932";
    auto converter = std::make_shared<TConverter>();
    converter->toUtf8 = iconv_open("UTF-8", name.c_str());
    converter->fromUtf8 = iconv_open(name.c_str(), "UTF-8");
    if (converter->toUtf8 == reinterpret_cast<iconv_t>(-1)
        || converter->fromUtf8 == reinterpret_cast<iconv_t>(-1)) {
        page.name_ = "UTF-8"; // a character set the system cannot convert: read as UTF-8
        return page;
    }
    page.name_ = name;
    page.converter_ = std::move(converter);
    return page;
}

TCodePage TCodePage::System()
{
    locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (user == static_cast<locale_t>(0))
        return Named("UTF-8");
    const std::string charset = nl_langinfo_l(CODESET, user);
    freelocale(user);
    return Named(charset);
}

std::string_view TCodePage::Decode(std::string_view bytes, std::string& scratch) const
{
    if (IsAscii(bytes))
        return bytes;
    if (!converter_)
        return RepairUtf8(bytes, scratch);

    scratch.clear();
    iconv(converter_->toUtf8, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char chunk[4096];
    while (inLeft > 0) {
        char* out = chunk;
        std::size_t outLeft = sizeof chunk;
        const std::size_t result = iconv(converter_->toUtf8, &in, &inLeft, &out, &outLeft);
        scratch.append(chunk, out - chunk);
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // EILSEQ or a sequence cut off by the end: one replacement per byte
            scratch += kReplacement;
            ++in;
            --inLeft;
            iconv(converter_->toUtf8, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return scratch;
}

std::string TCodePage::Encode(std::string_view utf8) const
{
    if (!converter_ || IsAscii(utf8))
        return std::string(utf8);
    std::string result;
    iconv(converter_->fromUtf8, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char chunk[4096];
    while (inLeft > 0) {
        char* out = chunk;
        std::size_t outLeft = sizeof chunk;
        const std::size_t r = iconv(converter_->fromUtf8, &in, &inLeft, &out, &outLeft);
        result.append(chunk, out - chunk);
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            result += '?';
            // skip the whole UTF-8 character that has no counterpart
            std::size_t skip = 1;
            while (skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80)
                ++skip;
            in += skip;
            inLeft -= skip;
            iconv(converter_->fromUtf8, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return result;
}

} // namespace wayfold
