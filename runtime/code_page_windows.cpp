#include "runtime/code_page.h"

#include "runtime/text.h"
#include "runtime/windows_text.h"

#include <charconv>
#include <windows.h>

namespace wayfold {

struct TCodePage::TConverter {
    UINT codePage = CP_ACP;
};

namespace {

// A code page's number from a name for it: one of KnownCharset's, or
// "CP<number>", "windows-<number>", "<number>"; 0 for none the system has.
UINT CodePageNumber(std::string_view charset)
{
    if (const TCharset* const known = KnownCharset(charset))
        return IsValidCodePage(known->WindowsCodePage) ? known->WindowsCodePage : 0;
    const std::string lower = ToLowerAscii(charset);
    std::string_view digits = lower;
    for (const std::string_view prefix : {"cp", "windows-"})
        if (digits.starts_with(prefix))
            digits.remove_prefix(prefix.size());
    UINT number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return error == std::errc() && end == digits.data() + digits.size() && IsValidCodePage(number) ? number : 0;
}

bool DecodeStrictly(UINT codePage, const char* bytes, int size, std::wstring& wide)
{
    const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, size, nullptr, 0);
    if (length <= 0)
        return false;
    const std::size_t at = wide.size();
    wide.resize(at + static_cast<std::size_t>(length));
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, size, wide.data() + at, length);
    return true;
}

} // namespace

std::shared_ptr<TCodePage::TConverter> TCodePage::OpenConverter(const std::string& charset)
{
    const UINT number = CodePageNumber(charset);
    if (number == 0 || number == CP_UTF8)
        return nullptr;
    return std::make_shared<TConverter>(TConverter{number});
}

// The ANSI code page, as "CP<number>".
std::string TCodePage::SystemCharset() { return "CP" + std::to_string(GetACP()); }

void TCodePage::DecodeWith(TConverter& converter, std::string_view bytes, std::string& out)
{
    std::wstring wide;
    if (!DecodeStrictly(converter.codePage, bytes.data(), static_cast<int>(bytes.size()), wide)) {
        // Character by character: a byte that does not decode, or a lead byte
        // the end cuts off, becomes U+FFFD, not the code page's default.
        wide.clear();
        for (std::size_t i = 0; i < bytes.size();) {
            const bool lead = IsDBCSLeadByteEx(converter.codePage, static_cast<BYTE>(bytes[i]));
            if (lead && i + 1 < bytes.size() && DecodeStrictly(converter.codePage, bytes.data() + i, 2, wide)) {
                i += 2;
            } else if (!lead && DecodeStrictly(converter.codePage, bytes.data() + i, 1, wide)) {
                i += 1;
            } else {
                wide += L'\xFFFD';
                i += 1;
            }
        }
    }
    out += Narrow(wide);
}

void TCodePage::EncodeWith(TConverter& converter, std::string_view utf8, std::string& out)
{
    // A character the code page lacks becomes '?', not the look-alike that
    // Windows' best-fit tables would choose ("e" for "é").
    const std::wstring wide = Widen(utf8);
    if (wide.empty())
        return;
    const int size = static_cast<int>(wide.size());
    const int length =
        WideCharToMultiByte(converter.codePage, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, "?", nullptr);
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(length));
    WideCharToMultiByte(converter.codePage, WC_NO_BEST_FIT_CHARS, wide.data(), size, out.data() + at, length, "?",
                        nullptr);
}

} // namespace wayfold
