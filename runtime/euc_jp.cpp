#include "runtime/euc_jp.h"

namespace wayfold {
namespace {

bool InRow(unsigned char byte) { return byte >= 0xA1 && byte <= 0xFE; }

void AppendUtf8(char32_t c, std::string& out)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Where EUC-JP-MS gives a symbol its full-width form, as Windows' code page
// 932 does, Unix's EUC-JP gives the JIS one, and so did this program before
// it decoded EUC-JP itself: a name keeps that.
struct TUnixSymbol {
    bool ThreeBytes;
    unsigned char Lead, Trail;
    char32_t Character;
};
constexpr TUnixSymbol kUnixSymbols[] = {
    {false, 0xA1, 0xC1, 0x301C}, // 〜, not U+FF5E
    {false, 0xA1, 0xC2, 0x2016}, // ‖, not U+2225
    {false, 0xA1, 0xDD, 0x2212}, // −, not U+FF0D
    {false, 0xA1, 0xF1, 0x00A2}, // ¢, not U+FFE0
    {false, 0xA1, 0xF2, 0x00A3}, // £, not U+FFE1
    {false, 0xA2, 0xCC, 0x00AC}, // ¬, not U+FFE2
    {true, 0xA2, 0xC3, 0x00A6},  // ¦, not U+FFE4
};

char32_t Character(bool threeBytes, unsigned char lead, unsigned char trail)
{
    if (lead <= 0xA2) {
        for (const TUnixSymbol& symbol : kUnixSymbols)
            if (symbol.ThreeBytes == threeBytes && symbol.Lead == lead && symbol.Trail == trail)
                return symbol.Character;
    }
    const std::uint16_t* table = threeBytes ? euc_jp::kThreeBytes : euc_jp::kTwoBytes;
    return table[(lead - 0xA1) * euc_jp::kRows + (trail - 0xA1)];
}

} // namespace

void DecodeEucJp(std::string_view bytes, std::string& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    out.reserve(out.size() + n + n / 2);
    for (std::size_t i = 0; i < n;) {
        const unsigned char lead = p[i];
        char32_t c = 0xFFFD;
        std::size_t length = 1;
        if (lead < 0x80) {
            c = lead;
        } else if (lead == 0x8E && i + 1 < n && p[i + 1] >= 0xA1 && p[i + 1] <= 0xDF) {
            c = 0xFF61 + (p[i + 1] - 0xA1); // half-width kana
            length = 2;
        } else if (lead == 0x8F && i + 2 < n && InRow(p[i + 1]) && InRow(p[i + 2])) {
            c = Character(true, p[i + 1], p[i + 2]);
            length = 3;
        } else if (InRow(lead) && i + 1 < n && InRow(p[i + 1])) {
            c = Character(false, lead, p[i + 1]);
            length = 2;
        }
        AppendUtf8(c ? c : 0xFFFD, out);
        i += length;
    }
}

} // namespace wayfold
