// The runtime's own texts: how an input/output error goes on after the file's
// name ("ファイル "<path>" " + one of these + "。(<system reason>)"), and the
// sentences of the conversion errors after the refused text.
#pragma once

#include <string_view>

namespace wayfold::messages {

inline constexpr std::string_view kInOutErrorStart = "ファイル ";    // then the quoted path
inline constexpr std::string_view kFolderErrorStart = "フォルダー "; // a folder's, then its quoted path
inline constexpr std::string_view kCannotOpen = "を開けません";
inline constexpr std::string_view kCannotRead = "を読み込めません";
inline constexpr std::string_view kCannotCreate = "を作成できません";
inline constexpr std::string_view kCannotWrite = "に書き込めません";
inline constexpr std::string_view kCannotReplace = "を置き換えられません";
// The reason given for a FIFO or a device where a file is read.
inline constexpr std::string_view kNotARegularFile = "通常のファイルではありません";
inline constexpr std::string_view kHeldByAnotherProgram = "ほかのプログラムが使用中です";
// The reason given for a file that another program wrote while it was read.
inline constexpr std::string_view kChangedWhileRead = "読み込み中にほかのプログラムが書き換えました";

inline constexpr std::string_view kNotAReal = " は浮動小数点数ではありません";
inline constexpr std::string_view kNotAnInteger = " は整数ではありません";
// An altitude that the lift (the lowest altitude below 0 m made 0 m) takes
// past the largest number: the number was fine, the sum is not.
inline constexpr std::string_view kAltitudeLiftedTooFar =
    " は、最も低い高度を 0 m に持ち上げると大きくなりすぎて扱えません";

} // namespace wayfold::messages
