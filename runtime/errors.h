// The two kinds of failure a conversion reports: text that is no number, and a
// file operation that did not succeed. Both carry a message ready to be shown.
#pragma once

#include "runtime/code_page.h"
#include "runtime/messages.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace wayfold {

class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "ファイル "<path>" <failure>。(<reason>)". The path is kept as the system
// gave it (on POSIX, bytes in the file names' code page), so that the
// message shown decodes it as every other message does; what() has it raw.
class InOutError : public std::runtime_error {
public:
    // `start` names what the path is: "ファイル " (a file), "フォルダー ".
    InOutError(std::string_view path, std::string_view failure, std::string_view reason,
               std::string_view start = messages::kInOutErrorStart);
    // The message, the file's name decoded from `fileNames`.
    std::string Message(const TCodePage& fileNames) const;
    // "ファイル<failure>。(<reason>)", for a line that names the file already.
    std::string MessageWithoutPath() const;
    const std::string& Path() const { return path_; }

private:
    std::string start_; // what precedes the quoted path
    std::string path_;
    std::string rest_; // what follows the path
};

// An error's message as a box shows it: an input/output error's file name
// decoded from `fileNames`, any other error's text as it stands.
std::string ErrorMessage(const std::exception& error, const TCodePage& fileNames);

// "'<text>' は浮動小数点数ではありません"
[[noreturn]] void ThrowRealConversionError(std::string_view text);
// "'<text>' は、最も低い高度を 0 m に持ち上げると…": an altitude the lift takes
// past the largest number.
[[noreturn]] void ThrowAltitudeLiftedTooFar(std::string_view altitude);
// "'<text>' は整数ではありません"
[[noreturn]] void ThrowIntegerConversionError(std::string_view text);
std::string IntegerConversionMessage(std::string_view text);

// The system's text for an errno value. On POSIX in the user's language
// where the system has that translation (LC_MESSAGES, as `ls` says it), and
// in UTF-8 whatever the locale's character set, as every message is.
std::string SystemReason(int error);

// `failure` completes the sentence after the file's name, e.g. "を開けません".
// `error` is an errno value; its system text is appended.
[[noreturn]] void ThrowInOutError(std::string_view path, std::string_view failure, int error);
// As above with the reason given as text.
[[noreturn]] void ThrowInOutError(std::string_view path, std::string_view failure, std::string_view reason);
// "フォルダー "<path>" <failure>。(<reason>)": the error of a folder's making.
[[noreturn]] void ThrowFolderError(std::string_view folder, std::string_view failure, std::string_view reason);

} // namespace wayfold
