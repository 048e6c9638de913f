// The application's own texts: the intake's notices, the caption of its
// information and error boxes, and the headless batch's lines.
#pragma once

#include <string_view>

namespace wayfold::messages {

// The window: its caption, the hint and the options' captions.
inline constexpr std::string_view kFormCaption = "WAYFOLD";
inline constexpr std::string_view kDropHint = "POT/NMEA データをドロップしてください。";
inline constexpr std::string_view kDatumShiftCaption = "測地系変換(Tokyo->WGS)";
inline constexpr std::string_view kStyleCaption = "表示形式";
inline constexpr std::string_view kLineItem = "線";
inline constexpr std::string_view kPointItem = "点";
inline constexpr std::string_view kFlattenAltitudesCaption = "高度を０ｍにする";
// The buttons of every box, as a Japanese desktop labels them.
inline constexpr std::string_view kOkButton = "OK";
inline constexpr std::string_view kCancelButton = "キャンセル";

inline constexpr std::string_view kCannotOpenFile = "ファイルが開けません。";
inline constexpr std::string_view kNoDatumShiftForKml = "kmlでは測地系変換しません。";

// Information and error boxes carry the application's title.
inline constexpr std::string_view kApplicationCaption = "Wayfold";

inline constexpr std::string_view kCancelledWithoutTerminal = "標準入力が端末ではないため、キャンセルしました。";
inline constexpr std::string_view kHeadlessPrompt = "OK / Cancel [o/C]: ";
inline constexpr std::string_view kHeadlessUsage =
    "使い方: wayfold ファイル...\n"
    "Usage: wayfold FILE...\n"
    "Converts track logs (NMEA, RAW, CSV, POT) to KML and KML documents to POT,\n"
    "each into a new file beside it. Without a display, messages go to standard error.\n";

} // namespace wayfold::messages
