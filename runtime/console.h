// The program's process and terminal: its command line, whether standard
// input is one, text written to a stream as the terminal shows it.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold {

// The arguments after the program's name, as UTF-8. On Windows they come from
// the wide command line, so a Japanese path arrives whole whatever the code page.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

bool StandardInputIsTerminal();
bool StandardErrorIsTerminal();

// Whether this system's command-line programs take "/?" for help (Windows').
bool SlashHelpIsCustomary();

// How many processes share the program's console (Windows); 0 where there
// is none, or no such count (POSIX).
unsigned long ConsoleProcessCount();

// A console that closes with the program: it is the only process on it, as
// when Explorer started a console program (a double-click, files dropped on
// its icon), not a shell.
inline bool ConsoleClosesWithProgram(unsigned long consoleProcessCount) { return consoleProcessCount == 1; }

// UTF-8 text to `stream`: as wide text to a Windows console, as it is elsewhere;
// redirected on Windows, in the console's code page (the ANSI one without a
// console), as Windows' console programs write.
void WriteText(std::FILE* stream, std::string_view utf8);

} // namespace wayfold
