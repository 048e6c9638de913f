// Small text helpers over UTF-8 in memory. Positions and lengths that users of
// the formats count are UTF-16 code units; pure ASCII text costs no decoding.
#pragma once

#include "runtime/byte_search.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace wayfold {

// The length of the ASCII bytes that `text` begins with.
inline std::size_t AsciiPrefixLength(std::string_view text)
{
    const char* const end = text.data() + text.size();
    return static_cast<std::size_t>(FindNonAscii(text.data(), end) - text.data());
}

inline bool IsAscii(std::string_view text) { return AsciiPrefixLength(text) == text.size(); }

inline char ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Lower-cases the ASCII letters A to Z only.
std::string ToLowerAscii(std::string_view text);

// `text` equals `lowerKey` when its ASCII letters are lower-cased.
bool EqualsIgnoringAsciiCase(std::string_view text, std::string_view lowerKey);

// Number of UTF-16 code units of UTF-8 text.
std::size_t Utf16Length(std::string_view utf8);

// The bytes of `utf8` that hold the UTF-16 code units [start, start + count);
// shorter (or empty) where the text ends first.
std::string_view Utf16Slice(std::string_view utf8, std::size_t start, std::size_t count);

// Columns that UTF-8 text takes on a terminal, at most: two for an East
// Asian wide or full-width character (kanji, kana, full-width forms,
// emoji) and for one that a Japanese terminal shows wide (①, ※, é, α),
// one for every other character (text shown with AppendVisible has no
// controls).
std::size_t TerminalColumns(std::string_view utf8);

// The end of `utf8` that fits `columns` terminal columns, whole characters only.
std::string_view LastTerminalColumns(std::string_view utf8, std::size_t columns);

// The length of `utf8` without a character cut short at its end (a cut
// made by bytes, not characters, leaves whole characters only).
std::size_t WholeCharactersLength(std::string_view utf8);

// Writes the UTF-8 bytes of `code` at `out` (room for four); returns the end.
char* WriteUtf8(char* out, char32_t code);
void AppendUtf8(std::string& out, char32_t code);

// UTF-16 bytes to UTF-8, a block at a time: a character cut by a block's
// end waits for the next block. A lone surrogate, and an odd byte at the
// very end, become U+FFFD.
class TUtf16Decoder {
public:
    explicit TUtf16Decoder(bool bigEndian) : bigEndian_(bigEndian) {}
    // Appends the UTF-8 text of `bytes` (and of what the last block left) to `out`.
    void Decode(std::string_view bytes, std::string& out);
    // Appends what the last block left, the input having ended.
    void Finish(std::string& out);

private:
    void DecodeUnits(std::string_view bytes, bool last, std::string& out);
    bool bigEndian_;
    std::string carry_; // at most a surrogate pair's first unit and an odd byte
};

// The UTF-8 bytes of the character that starts at byte `at`.
std::string_view CharacterAt(std::string_view utf8, std::size_t at);

// A C0 control character or DEL.
inline bool IsControl(char c)
{
    const auto code = static_cast<unsigned char>(c);
    return code < 0x20 || code == 0x7F;
}

// The control character's Control Picture (U+2400 plus its code, U+2421 for
// DEL): shown, where a terminal would obey it and XML refuses it.
void AppendControlPicture(std::string& out, char c);

// `text` on one line as it can be shown: every control character as its
// picture, or CR and LF as blanks where `lineEndsAsBlanks` (the line ends a
// message box breaks its text at).
void AppendVisible(std::string& out, std::string_view text, bool lineEndsAsBlanks = false);

// XML character data: `&` and `<` as the predefined entity references, `>`
// too after "]]", the control characters XML 1.0 forbids (all of C0 but
// tab, LF and CR) as their pictures, and its other forbidden code points
// (U+FFFE, U+FFFF, surrogates) as U+FFFD; all else unchanged.
void AppendXmlText(std::string& out, std::string_view text);

} // namespace wayfold
