// The program's process and terminal: its command line, whether standard
// input is one, text written to a stream as the terminal shows it.
#pragma once

#include "runtime/text.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold {

// The arguments after the program's name, as UTF-8. On Windows they come from
// the wide command line, so a Japanese path arrives whole whatever the code page.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

bool StandardErrorIsTerminal();
// The width of the terminal that standard error is, in columns; 0 where it
// is none or cannot tell.
std::size_t StandardErrorColumns();

// Whether a question can be asked and answered: standard input and standard
// error are both a terminal that a person sees. Where standard error goes to
// a file, the question would go there and the program would wait silently
// on the keyboard. On Windows both are the console, which has a window (a
// program started with CREATE_NO_WINDOW, by a front end or a service, has a
// console no one sees; Windows Terminal's console has a hidden window, and
// the terminal shows it) in a window station that is shown (a service's is
// not).
bool PersonAtTheTerminal();

// Whether this system's command-line programs take "/?" for help (Windows').
bool SlashHelpIsCustomary();
// Whether this system's users call the window of command-line programs a
// console (Windows') rather than a terminal.
bool TerminalIsCalledConsole();

// How many processes share the program's console (Windows); 0 where there
// is none, or no such count (POSIX).
unsigned long ConsoleProcessCount();

// The file name of the program that started this one ("explorer.exe"), as
// the system has it (Windows); empty where it is gone or unknown (POSIX).
std::string ParentProgramName();

// UTF-8 text to `stream`: as wide text to a Windows console, as it is elsewhere;
// redirected on Windows, in the console's code page (the ANSI one without a
// console), as Windows' console programs write. False when the stream did
// not take it all (a full disk, a closed pipe).
bool WriteText(std::FILE* stream, std::string_view utf8);

// Drops what was typed on the terminal `in` and not read yet, so that keys
// pressed before a question is asked never answer it.
void DiscardTypedAhead(std::FILE* in);

} // namespace wayfold
