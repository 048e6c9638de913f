// Between the program's UTF-8 and the wide text of the Win32 calls, and the
// system's words for its own errors, and what tells a console that has a
// window. Used by the Windows implementations only.
#pragma once

#include <string>
#include <string_view>

namespace wayfold {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);
// Wide text whose line ends are CR LF, as message boxes and Windows' own
// texts break their lines.
std::wstring WidenWithCrLf(std::string_view utf8);

// A path as the file calls take it: made full (GetFullPathNameW: the
// current folder, backslashes only, "." and ".." resolved) and put in the
// "\\?\" or "\\?\UNC\" form, which lifts the 260-character limit on
// every Windows (the LongPathsEnabled setting is off unless an administrator
// turns it on). Device names ("NUL", "\\.\COM1") stay as they are.
std::wstring SystemPath(std::string_view utf8);

// FormatMessageW's text for a GetLastError() code (Japanese on a Japanese
// Windows), without its line end.
std::string SystemErrorText(unsigned long code);

// Whether `window`, as GetConsoleWindow() gives it, is a window: one that a
// person may see (console_windows.cpp).
bool IsConsoleWindow(void* window);

} // namespace wayfold
