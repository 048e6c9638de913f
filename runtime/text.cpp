#include "runtime/text.h"

#include <utility>

namespace wayfold {
namespace {

std::size_t SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    // Tested from the highest lead down, as each test relies on the larger ones being gone: 0xE3
    // fails the first and gives 3.
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1; // a stray continuation byte; decoded text never holds one
}

} // namespace

std::string ToLowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = ToLowerAscii(c);
    return lower;
}

// `lowerKey` is compared as it stands, so a capital ASCII letter in it matches nothing.
bool EqualsIgnoringAsciiCase(std::string_view text, std::string_view lowerKey)
{
    if (text.size() != lowerKey.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (ToLowerAscii(text[i]) != lowerKey[i])
            return false;
    return true;
}

std::size_t Utf16Length(std::string_view utf8)
{
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // Continuation bytes add nothing; a four-byte character counts as its surrogate pair. "a",
        // U+3042 and U+1F600 take 8 bytes and give 1 + 1 + 2 = 4 units.
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

std::string_view Utf16Slice(std::string_view utf8, std::size_t start, std::size_t count)
{
    std::size_t byte = 0;
    std::size_t unit = 0;
    // Goes on from where the previous call stopped and passes whole characters only. A target
    // inside a surrogate pair lands behind it: in U+1F600 followed by "a", unit 1 leads to byte 4.
    auto advance = [&](std::size_t target) {
        while (unit < target && byte < utf8.size()) {
            const auto length = SequenceLength(static_cast<unsigned char>(utf8[byte]));
            unit += length == 4 ? 2 : 1;
            byte += length;
        }
    };
    advance(start);
    // A last character cut short can carry `byte` past the end, where substr would throw.
    const std::size_t begin = std::min(byte, utf8.size());
    advance(start + count);
    return utf8.substr(begin, std::min(byte, utf8.size()) - begin);
}

namespace {

char32_t CodePointOf(std::string_view character)
{
    const auto lead = static_cast<unsigned char>(character[0]);
    if (character.size() == 1 || lead < 0xC0)
        return lead;
    // The mask keeps the lead's payload bits, 0x0F for three bytes. E3 81 82 gives 3, then 0xC1,
    // then 0x3042.
    char32_t code = lead & (0x7F >> character.size());
    for (const char c : character.substr(1))
        code = (code << 6) | (static_cast<unsigned char>(c) & 0x3F);
    return code;
}

// Where a code point may take two columns: the wide ranges of Unicode's
// East Asian Width property, the emoji shown as pictures (also those of
// the symbol blocks: ☔, ⚡, ⛺, ✅), and the ambiguous characters that a
// Japanese terminal (and the console in code page 932) shows wide: Latin-1's
// signs and accented letters, Greek, Cyrillic, punctuation such as ※ and
// ‥, arrows, circled numbers, box drawing, shapes, symbols. Counted wide
// wherever a terminal may show them so: a line measured by these counts
// never wraps, at worst it is a little shorter than it could be. Every other
// character, a combining one too, counts one.
std::size_t ColumnsOf(char32_t code)
{
    struct TRange {
        char32_t First, Last;
    };
    static constexpr TRange kWide[] = {
        {0x00A1, 0x00FF},   {0x0391, 0x03C9},   {0x0401, 0x0451}, {0x1100, 0x115F}, {0x2010, 0x203E}, {0x2103, 0x21FF},
        {0x2200, 0x22FF},   {0x2312, 0x2312},   {0x231A, 0x231B}, {0x2329, 0x232A}, {0x23E9, 0x23F3}, {0x2460, 0x24FF},
        {0x2500, 0x25FF},   {0x2600, 0x27BF},   {0x2B1B, 0x2B55}, {0x2E80, 0x303E}, {0x3041, 0xA4CF}, {0xAC00, 0xD7A3},
        {0xE000, 0xF8FF},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0xFFFD, 0xFFFD},
        {0x1F000, 0x1FAFF}, {0x20000, 0x3FFFD},
    };
    if (code < 0xA1)
        return 1;
    for (const TRange& range : kWide)
        if (code >= range.First && code <= range.Last)
            return 2;
    return 1;
}

} // namespace

std::size_t TerminalColumns(std::string_view utf8)
{
    std::size_t columns = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        // `at` is inside the text, so the character has at least one byte and the loop moves on.
        const std::string_view character = CharacterAt(utf8, at);
        columns += ColumnsOf(CodePointOf(character));
        at += character.size();
    }
    return columns;
}

std::string_view LastTerminalColumns(std::string_view utf8, std::size_t columns)
{
    std::size_t begin = utf8.size();
    std::size_t taken = 0;
    while (begin > 0) {
        std::size_t start = begin - 1;
        while (start > 0 && (static_cast<unsigned char>(utf8[start]) & 0xC0) == 0x80)
            --start;
        const std::size_t width = ColumnsOf(CodePointOf(utf8.substr(start, begin - start)));
        // A wide character that fits only by half ends the search: of U+3042 and "a", two columns
        // keep just the "a".
        if (taken + width > columns)
            break;
        taken += width;
        begin = start;
    }
    return utf8.substr(begin);
}

std::size_t WholeCharactersLength(std::string_view utf8)
{
    std::size_t lead = utf8.size();
    // Leaves `lead` one past the last byte that is no continuation, looking back over four
    // continuation bytes at most.
    while (lead > 0 && utf8.size() - lead < 4 && (static_cast<unsigned char>(utf8[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead == 0)
        return utf8.size();
    const std::size_t length = SequenceLength(static_cast<unsigned char>(utf8[lead - 1]));
    // For "a", E3, 81 the lead is at 1 and needs three bytes, up to 4, but the text ends at 3: the
    // length is 1.
    return lead - 1 + length > utf8.size() ? lead - 1 : utf8.size();
}

char* WriteUtf8(char* out, char32_t code)
{
    if (code < 0x80) {
        *out++ = static_cast<char>(code);
    } else if (code < 0x800) {
        *out++ = static_cast<char>(0xC0 | code >> 6);
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = static_cast<char>(0xE0 | code >> 12);
        *out++ = static_cast<char>(0x80 | (code >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | code >> 18);
        *out++ = static_cast<char>(0x80 | (code >> 12 & 0x3F));
        *out++ = static_cast<char>(0x80 | (code >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t code)
{
    char bytes[4];
    out.append(bytes, WriteUtf8(bytes, code));
}

std::string_view CharacterAt(std::string_view utf8, std::size_t at)
{
    if (at >= utf8.size())
        return {};
    // substr stops at the end of the text, so a character cut short gives the bytes that are left.
    return utf8.substr(at, SequenceLength(static_cast<unsigned char>(utf8[at])));
}

void AppendControlPicture(std::string& out, char c)
{
    const auto code = static_cast<unsigned char>(c);
    // Holds for control characters only: ESC (0x1B) gives E2 90 9B, which is U+241B.
    const char picture[] = {'\xE2', '\x90', static_cast<char>(code == 0x7F ? 0xA1 : 0x80 + code)};
    out.append(picture, sizeof picture);
}

void AppendVisible(std::string& out, std::string_view text, bool lineEndsAsBlanks)
{
    for (const char c : text) {
        // Line ends come first, since IsControl takes them too; CR LF becomes two blanks.
        if (lineEndsAsBlanks && (c == '\r' || c == '\n'))
            out += ' ';
        else if (IsControl(c))
            AppendControlPicture(out, c);
        else
            out += c;
    }
}

namespace {

// The three bytes at `at` encode U+FFFE, U+FFFF or a UTF-16 surrogate
// (U+D800 to U+DFFF), none of which XML 1.0 allows.
bool IsXmlNonCharacterAt(std::string_view text, std::size_t at)
{
    if (at + 2 >= text.size())
        return false;
    const auto first = static_cast<unsigned char>(text[at]), second = static_cast<unsigned char>(text[at + 1]),
               third = static_cast<unsigned char>(text[at + 2]);
    if (first == 0xEF)
        return second == 0xBF && (third == 0xBE || third == 0xBF);
    // ED followed by 80 to 9F encodes U+D000 to U+D7FF, which are ordinary characters, so the
    // second byte decides.
    return first == 0xED && second >= 0xA0 && second <= 0xBF;
}

} // namespace

void AppendXmlText(std::string& out, std::string_view text)
{
    // By index, as some tests look two bytes back or ahead. DEL stays as it is: IsControl takes
    // it, but XML 1.0 allows it.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>' && i >= 2 && text[i - 1] == ']' && text[i - 2] == ']')
            out += "&gt;"; // "]]>" may not stand in character data
        else if (IsControl(c) && c != '\t' && c != '\n' && c != '\r' && c != '\x7F')
            AppendControlPicture(out, c); // XML 1.0 has no such character, not even as a reference
        else if (IsXmlNonCharacterAt(text, i)) {
            out += "\uFFFD"; // U+FFFE, U+FFFF or a surrogate's bytes: no XML character either
            // With the loop's own step this passes all three bytes, so one U+FFFD stands for the
            // whole sequence.
            i += 2;
        } else
            out += c;
    }
}

void TUtf16Decoder::Decode(std::string_view bytes, std::string& out)
{
    if (carry_.empty()) {
        DecodeUnits(bytes, false, out);
        return;
    }
    const std::string joined = std::exchange(carry_, {}) + std::string(bytes); // a few bytes before the block
    DecodeUnits(joined, false, out);
}

void TUtf16Decoder::Finish(std::string& out) { DecodeUnits(std::exchange(carry_, {}), true, out); }

void TUtf16Decoder::DecodeUnits(std::string_view bytes, bool last, std::string& out)
{
    const auto unit = [&](std::size_t at) {
        const auto first = static_cast<unsigned char>(bytes[at]), second = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<char32_t>(bigEndian_ ? first << 8 | second : second << 8 | first);
    };
    std::size_t at = 0;
    while (at + 2 <= bytes.size()) {
        const char32_t c = unit(at);
        if (c >= 0xD800 && c <= 0xDBFF) { // a high surrogate: its pair follows
            if (at + 4 > bytes.size() && !last)
                break;
            const char32_t low = at + 4 <= bytes.size() ? unit(at + 2) : 0;
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                at += 4;
                continue;
            }
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, c >= 0xDC00 && c <= 0xDFFF ? 0xFFFD : c);
        }
        at += 2;
    }
    if (last && at < bytes.size()) { // an odd byte at the very end
        AppendUtf8(out, 0xFFFD);
        at = bytes.size();
    }
    carry_.assign(bytes.substr(at));
}

} // namespace wayfold
