// The system's 8-bit code page: the Windows ANSI code page on Windows, and
// elsewhere the character set of the user's locale (LC_CTYPE). Input text is
// decoded to UTF-8 for the program; bytes that do not decode become U+FFFD.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace wayfold {

class TCodePage {
public:
    // A character set name as iconv knows it ("UTF-8", "CP932", "EUC-JP", ...).
    // ASCII and the C locale count as UTF-8; Shift-JIS is read as Windows' CP932.
    static TCodePage Named(std::string_view charset);
    static TCodePage System();
    // UTF-8 itself, for the files that are valid UTF-8.
    static const TCodePage& Utf8();
    // Text is written as UTF-8.
    bool IsUtf8() const { return !converter_ && !eucJp_; }

    // UTF-8 text of `bytes`: `bytes` itself when it is valid as it stands (pure
    // ASCII, or valid UTF-8 in a UTF-8 code page), else the decoded text in
    // `scratch`.
    std::string_view Decode(std::string_view bytes, std::string& scratch) const;

    // The code page's bytes for UTF-8 text; characters it lacks become '?'.
    std::string Encode(std::string_view utf8) const;

private:
    // The platform's converter between the code page and UTF-8, and the
    // system's calls around it (code_page_<platform>.cpp).
    struct TConverter;
    // None where the system cannot convert the character set (read as UTF-8 then).
    static std::shared_ptr<TConverter> OpenConverter(const std::string& charset);
    // The name of the system's own character set.
    static std::string SystemCharset();
    // Callable from any thread: the converter guards what it keeps.
    static void DecodeWith(TConverter& converter, std::string_view bytes, std::string& out);
    static void EncodeWith(TConverter& converter, std::string_view utf8, std::string& out);

    std::shared_ptr<TConverter> converter_; // none for UTF-8
    bool eucJp_ = false;                    // decoded by the program itself (euc_jp.h), alike everywhere
};

// Valid UTF-8 as it stands, or with every byte that breaks it replaced by U+FFFD.
std::string_view RepairUtf8(std::string_view bytes, std::string& scratch);

bool IsValidUtf8(std::string_view bytes);

inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD"; // U+FFFD

} // namespace wayfold
