#include "runtime/code_page.h"

#include "runtime/euc_jp.h"
#include "runtime/text.h"

namespace wayfold {
namespace {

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
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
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

constexpr TCharset kUtf8{"UTF-8", 65001};
constexpr TCharset kCp932{"CP932", 932};
constexpr TCharset kEucJp{"EUC-JP", 20932};
constexpr TCharset kLatin1{"ISO-8859-1", 28591};
constexpr TCharset kLatin9{"ISO-8859-15", 28605};
constexpr TCharset kCp1252{"CP1252", 1252};

// Every spelling, lower-cased, without '-' and '_'.
constexpr struct {
    std::string_view Spelling;
    const TCharset& Charset;
} kSpellings[] = {
    {"utf8", kUtf8},
    {"cp65001", kUtf8},
    {"ascii", kUtf8},
    {"usascii", kUtf8},
    {"ansix3.41968", kUtf8}, // the C locale's
    {"iso646us", kUtf8},
    {"shiftjis", kCp932},
    {"sjis", kCp932},
    {"xsjis", kCp932},
    {"csshiftjis", kCp932},
    {"windows31j", kCp932},
    {"cswindows31j", kCp932},
    {"cp932", kCp932},
    {"ms932", kCp932},
    {"windows932", kCp932},
    {"mskanji", kCp932},
    {"ibm943", kCp932},
    {"ibm943c", kCp932},
    {"cp943", kCp932},
    {"cp943c", kCp932},
    {"eucjp", kEucJp},
    {"xeucjp", kEucJp},
    {"ujis", kEucJp},
    {"cseucpkdfmtjapanese", kEucJp},
    {"iso88591", kLatin1},
    {"iso88591:1987", kLatin1},
    {"isoir100", kLatin1},
    {"latin1", kLatin1},
    {"l1", kLatin1},
    {"cp819", kLatin1},
    {"ibm819", kLatin1},
    {"csisolatin1", kLatin1},
    {"iso885915", kLatin9},
    {"latin9", kLatin9},
    {"latin0", kLatin9},
    {"csiso885915", kLatin9},
    {"windows1252", kCp1252},
    {"cp1252", kCp1252},
    {"ms1252", kCp1252},
};

} // namespace

const TCharset* KnownCharset(std::string_view name)
{
    std::string spelling;
    for (const char c : name)
        if (c != '-' && c != '_')
            spelling += ToLowerAscii(c);
    for (const auto& known : kSpellings)
        if (known.Spelling == spelling)
            return &known.Charset;
    return nullptr;
}

TCodePage TCodePage::Named(std::string_view charset)
{
    TCodePage page;
    if (charset.empty())
        return page; // no name at all: UTF-8
    const TCharset* const known = KnownCharset(charset);
    if (!known || !known->IsUtf8())
        page.converter_ = OpenConverter(std::string(known ? known->Name : charset));
    page.eucJp_ = known == &kEucJp;
    return page;
}

TCodePage TCodePage::System() { return Named(SystemCharset()); }

const TCodePage& TCodePage::Utf8()
{
    static const TCodePage utf8;
    return utf8;
}

bool IsValidUtf8(std::string_view bytes)
{
    if (IsAscii(bytes))
        return true;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        const std::size_t length = ValidSequence(p + i, n - i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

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
            scratch += kReplacementCharacter;
            ++i;
        } else {
            scratch.append(bytes.data() + i, length);
            i += length;
        }
    }
    return scratch;
}

std::string_view TCodePage::Decode(std::string_view bytes, std::string& scratch) const
{
    if (IsAscii(bytes))
        return bytes;
    if (eucJp_) {
        scratch.clear();
        DecodeEucJp(bytes, scratch);
        return scratch;
    }
    if (!converter_)
        return RepairUtf8(bytes, scratch);
    scratch.clear();
    DecodeWith(*converter_, bytes, scratch);
    return scratch;
}

std::string TCodePage::Encode(std::string_view utf8) const
{
    if (!converter_ || IsAscii(utf8))
        return std::string(utf8);
    std::string result;
    EncodeWith(*converter_, utf8, result);
    return result;
}

} // namespace wayfold
