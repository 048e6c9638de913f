// The application's own texts: the intake's notices, the caption of its
// information and error boxes, and the headless batch's lines.
#pragma once

#include "conversion/refusal.h"
#include "runtime/messages.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wayfold::messages {

// The window: its caption, the hint and the options' captions.
inline constexpr std::string_view kFormCaption = "WAYFOLD";
inline constexpr std::string_view kDropHint = "POT/NMEA データをドロップしてください。";
// What a screen reader says of the window beside the hint: the look stays.
inline constexpr std::string_view kDropOrPasteDescription =
    "変換するファイル (NMEA、RAW、CSV、POT、GPX、FIT、KML、KMZ) をこのウィンドウにドロップするか、"
    "コピーして Ctrl+V で貼り付けてください。 / Drop files on this window, or copy them and paste with Ctrl+V.";
inline constexpr std::string_view kDatumShiftCaption = "測地系変換(Tokyo->WGS)";
inline constexpr std::string_view kStyleCaption = "表示形式";
inline constexpr std::string_view kLineItem = "線";
inline constexpr std::string_view kPointItem = "点";
inline constexpr std::string_view kFlattenAltitudesCaption = "高度を０ｍにする";
// The access key as Japanese Windows programs write it, after the caption.
inline constexpr std::string_view kWriteTimesCaption = "時刻を入れる(&T)";
// The buttons of every box, as a Japanese desktop labels them.
inline constexpr std::string_view kOkButton = "OK";
inline constexpr std::string_view kCancelButton = "キャンセル";

// A long conversion in the hint, and on a terminal: "<file>  42%".
inline std::string ProgressHint(std::string_view file, int percent)
{
    return std::string(file) + "  " + std::to_string(percent) + "%";
}

inline constexpr std::string_view kCannotOpenFile = "ファイルが開けません。";
// A file whose output's name the system reads as the file's own ("walk.kml "
// on Windows, whose output "walk.kml" is the file itself), then its name.
inline constexpr std::string_view kOutputIsTheInput =
    "出力先がこのファイル自身になるため、変換しませんでした。ファイル名を変えてから変換してください。";
// Under the error that ended a batch: how many of its files were left.
inline std::string FilesLeftUnconverted(std::size_t count)
{
    return "残りの " + std::to_string(count) + " 個のファイルは変換していません。";
}
// A file dropped out of an opened zip (the viewer extracts it into the
// temporary folder, which the system empties later), then its name.
inline constexpr std::string_view kInsideTemporaryFolder =
    "圧縮ファイルの中か一時フォルダーにあるファイルは変換できません。ほかのフォルダーに展開してからドロップしてください"
    "。";
// A file in the Recycle Bin, or in the folder that a mail's attachment is
// opened from (Outlook's cache): it is restored or saved first, not
// extracted. Then its name.
inline constexpr std::string_view kInsideRecycleBinOrCache =
    "ごみ箱や、メールの添付ファイルを開いたときの一時フォルダーにあるファイルは変換できません。"
    "ごみ箱のファイルは元に戻し、添付ファイルはほかのフォルダーに保存してからドロップしてください。";
// A GPX or KML document that declares an encoding this program cannot read
// ("<?xml … encoding="X"?>"), then, in a box, its name.
inline std::string UnreadableEncoding(std::string_view encoding)
{
    std::string message = "文字コード \"";
    for (const char c : encoding.substr(0, 40))
        message += static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F ? '?' : c;
    return message + "\" のファイルは読み込めません。UTF-8 などで保存し直してください。";
}
// The reason under a read error that is no file operation's: the program's
// own fault, or memory that ran out.
inline constexpr std::string_view kUnexpectedFault = "Wayfold の内部エラーです";
inline constexpr std::string_view kOutOfMemory = "メモリが足りません";
// A file that its reading refuses, then, in a box, its name.
inline std::string Refusal(const TRefusal& refusal)
{
    switch (refusal.Kind) {
    case TRefusal::TKind::UnreadableEncoding:
        return UnreadableEncoding(refusal.Detail);
    case TRefusal::TKind::NotAZip:
        return "KMZ ファイルではありません (zip 形式として読み込めません)。";
    case TRefusal::TKind::NoKmlDocument:
        return "KMZ の中に .kml ファイルがありません。";
    case TRefusal::TKind::EncryptedDocument:
        return "KMZ の中の .kml ファイルが暗号化されているため読み込めません。";
    case TRefusal::TKind::DocumentMethod:
        return "KMZ の中の .kml ファイルの圧縮方式には対応していません。";
    case TRefusal::TKind::DamagedArchive:
        return "KMZ ファイルが壊れています。";
    case TRefusal::TKind::ChangedWhileRead:
        return std::string(kChangedWhileRead) + "。このファイルは変換しませんでした。";
    case TRefusal::TKind::NotFit:
        return "FIT ファイルではないため、変換しませんでした。";
    }
    return {};
}
inline constexpr std::string_view kNoDatumShiftForKml = "kmlでは測地系変換しません。";
inline constexpr std::string_view kNoDatumShiftForGpx = "gpxでは測地系変換しません。";
inline constexpr std::string_view kNoDatumShiftForFit = "fitでは測地系変換しません。";

// Information and error boxes carry the application's title.
inline constexpr std::string_view kApplicationCaption = "Wayfold";

inline constexpr std::string_view kCancelledWithoutTerminal =
    "端末で確認できないため、上書きしませんでした (上書きするには --yes)";
inline constexpr std::string_view kCancelledWithoutConsole =
    "コンソールで確認できないため、上書きしませんでした (上書きするには --yes)";
inline constexpr std::string_view kHeadlessPrompt = "OK (o) / キャンセル (c) [o/C]: ";
inline constexpr std::string_view kCannotWriteStandardOutput =
    "標準出力に書き込めません。 / cannot write standard output.";
inline constexpr std::string_view kAnsweredNo = "上書きしませんでした (上書きするには --yes)";

// The usage: "@" stands for the program's name.
// Every line fits 80 columns of a terminal, a Japanese character taking two.
inline constexpr std::string_view kUsage =
    "使い方: @ [オプション...] ファイル...\n"
    "Usage: @ [OPTION...] FILE...\n"
    "GPS のログ (NMEA、RAW、CSV、POT)、GPX と FIT を KML に、KML と KMZ を POT に\n"
    "変換して、元のファイルと同じフォルダーに保存します。ウィンドウを出さずに\n"
    "変換するときは、メッセージを標準エラー出力に出します。\n"
    "Converts track logs (NMEA, RAW, CSV, POT), GPX and FIT files to KML, and KML\n"
    "and KMZ documents to POT, each into a new file beside it. Messages go to\n"
    "standard error when no window is shown.\n"
    "\n"
    "  -h, --help           この説明を表示 / show this help\n"
    "      --version        バージョンを表示 / show the version\n"
    "      --datum          日本測地系→世界測地系 / Tokyo datum → WGS 84\n"
    "      --no-datum       測地系はそのまま (既定) / keep the datum (default)\n"
    "      --line           表示形式: 線 (既定) / the line form (default)\n"
    "      --points         表示形式: 点 / one placemark per position\n"
    "      --flatten        高度を０ｍにする (既定) / altitudes to 0 m (default)\n"
    "      --keep-altitude  高度をそのまま / keep the altitudes\n"
    "      --times          時刻を入れる (KML 2.2) / the positions' times in the KML\n"
    "      --no-times       時刻を入れない (既定) / no times (default)\n"
    "  -y, --yes            既存の出力ファイルを上書きする / replace outputs\n"
    "      --no             既存の出力ファイルを上書きしない / keep outputs\n"
    "      --headless       ウィンドウを開かない (Linux) / convert without a window\n"
    "      --               これ以降の引数はすべてファイル名 / the rest are files\n"
    "\n"
    "--datum ... --no-times は今回の実行だけに適用され、保存されません。\n"
    "指定しないオプションは設定ファイル (ウィンドウのオプション) に従います。\n"
    "They apply to this run only; options not given come from the settings file\n"
    "(the window's options; the defaults above before it is first saved).\n"
    "終了コード / exit status:\n"
    "  0  すべて変換 / every file converted\n"
    "  1  変換しなかったファイルあり / some file not converted\n"
    "  2  使い方の誤り / usage error\n";
inline constexpr std::string_view kUnknownOption = "不明なオプション / unknown option: ";
// The console program started from Explorer waits before its console closes.
inline constexpr std::string_view kPressEnterToClose = "Enter キーを押すと閉じます。 / Press Enter to close.";
// The window program's usage box adds where scripts should go.
inline constexpr std::string_view kUseTheConsoleProgram =
    "スクリプトには wayfold-cli.exe を使ってください。\nFor scripts, use wayfold-cli.exe.\n\n";

} // namespace wayfold::messages
