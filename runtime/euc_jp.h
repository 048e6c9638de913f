// EUC-JP as Japanese files hold it, decoded alike on every system: JIS X
// 0208, half-width kana (8E xx), JIS X 0212 (8F xx xx, 丂 is 8F B0 A1), NEC's
// row 13 (① is AD A1), IBM's extensions and the user-defined rows, which
// Windows programs write and glibc's plain EUC-JP or Windows' code page 20932
// lack or decode wrongly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wayfold {

// Appends the UTF-8 text of `bytes` to `out`; a sequence that is broken or
// names no character becomes one U+FFFD.
void DecodeEucJp(std::string_view bytes, std::string& out);

namespace euc_jp {

inline constexpr int kRows = 94; // A1-FE, for the lead byte and the trail byte alike
// The characters of the two-byte and the 8F three-byte sequences, 0 for none
// (euc_jp_tables.cpp, generated from iconv's EUC-JP-MS).
extern const std::uint16_t kTwoBytes[kRows * kRows];
extern const std::uint16_t kThreeBytes[kRows * kRows];

} // namespace euc_jp
} // namespace wayfold
