// The texts the two conversions show. The two overwrite questions differ on
// purpose, as users of both directions know them: the track run's is
// captioned "Wayfold" and has three spaces after the full stop, the KML
// direction's is captioned "Look" and has one ideographic space.
#pragma once

#include "runtime/text.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace wayfold::messages {

inline constexpr std::string_view kOverwriteStart = "出力ファイル: ";

inline constexpr std::string_view kTrackOverwriteCaption = "Wayfold";
inline constexpr std::string_view kTrackOverwriteQuestion = " がすでに存在します.   上書きしますか？";

inline constexpr std::string_view kPotOverwriteCaption = "Look";
inline constexpr std::string_view kPotOverwriteQuestion = " がすでに存在します.\u3000上書きしますか？";

// Times were asked for, and the file holds none (no date, or no time at all).
inline constexpr std::string_view kNoTimes = "時刻のないファイルです。時刻なしで変換しました。";

inline constexpr std::string_view kNoData = "緯度・経度のデータが見つかりませんでした。";

// GPX points whose "lat" or "lon" lies beyond the globe, passed over: the
// first as written (lat="91", cut after 64 characters), and how many in all.
inline std::string PositionsOutOfRange(std::string_view first, std::uint64_t count)
{
    const std::string_view shown = Utf16Slice(first, 0, 64);
    std::string message = "範囲外の位置 " + std::string(shown) + (shown.size() < first.size() ? "…" : "")
        + " は変換しませんでした (緯度は -90～90、経度は -180～180)。";
    if (count > 1)
        message += "ほかにも " + std::to_string(count - 1) + " 個の範囲外の位置を変換しませんでした。";
    return message;
}

// A FIT file converted as far as it could be read (cut short, a wrong
// CRC), then, in a box, its name.
inline std::string DamagedFit(std::uint64_t positions)
{
    return "FIT ファイルが壊れています。読めた " + std::to_string(positions) + " 個の位置を変換しました。";
}

// An earlier output that another program holds so that it cannot be replaced
// (an editor's exclusive lock, Excel): after "出力ファイル: " and its name.
// The window asks; the console says the file was skipped.
inline constexpr std::string_view kHeldOutputCaption = "Wayfold";
inline constexpr std::string_view kHeldOutputQuestion =
    " はほかのプログラムが使用中のため、置き換えられません。そのプログラムでファイルを閉じてから OK を押してください。"
    "キャンセルを押すと、このファイルは変換しません。";
inline constexpr std::string_view kHeldOutputSkipped =
    " はほかのプログラムが使用中のため、置き換えられません。このファイルは変換しませんでした。";

} // namespace wayfold::messages
