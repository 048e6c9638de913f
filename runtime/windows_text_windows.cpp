/*
 * Converts text between UTF-8 and UTF-16 through the Win32 calls, and builds full paths and error
 * texts on top of that. Both converters call the system twice, first to measure and then to fill a
 * string of that size. The path and error functions work in wide text throughout, and only the
 * error text is narrowed again at the end.
 */
#include "runtime/windows_text.h"

#include <windows.h>

namespace wayfold {

std::wstring Widen(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    // The size is passed explicitly, so the view needs no terminator and the count includes none.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

std::string Narrow(std::wstring_view wide)
{
    if (wide.empty())
        return {};
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::wstring WidenWithCrLf(std::string_view utf8)
{
    std::wstring wide;
    for (const wchar_t c : Widen(utf8)) {
        if (c == L'\n')
            wide += L'\r';
        wide += c;
    }
    return wide;
}

std::wstring SystemPath(std::string_view utf8)
{
    const std::wstring path = Widen(utf8);
    if (path.empty() || path.starts_with(LR"(\\?\)"))
        return path;
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return path; // the system's own error shows at the call
        // On success the length excludes the terminator; if the buffer is too small it includes
        // it, so it is never below full.size() and becomes the next size to try.
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    if (full.starts_with(LR"(\\.\)") || full.starts_with(LR"(\\?\)"))
        return full;
    // A share such as \\server\dir loses its two backslashes and becomes \\?\UNC\server\dir.
    if (full.starts_with(LR"(\\)"))
        return LR"(\\?\UNC\)" + full.substr(2);
    return LR"(\\?\)" + full;
}

std::string SystemErrorText(unsigned long code)
{
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system stores its own buffer's address in `text`, hence the cast
    // and LocalFree; IGNORE_INSERTS leaves placeholders like %1 alone, as no arguments are given.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length > 0 && text ? std::wstring(text, length) : L"error " + std::to_wstring(code);
    if (text)
        LocalFree(text);
    // Without its line end and full stop: it goes inside parentheses after
    // a sentence of its own ("…を作成できません。(アクセスが拒否されました)").
    while (!message.empty()
           && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ' || message.back() == L'.'
               || message.back() == L'\u3002'))
        message.pop_back();
    return Narrow(message);
}

} // namespace wayfold
