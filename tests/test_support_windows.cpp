// The helpers that run the built program and make read-only folders, on Windows.
#include "test_support.h"

#include "runtime/code_page.h"
#include "runtime/windows_text.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace wayfold::test {

// Redirected, the program writes in the console's code page (the ANSI one
// where there is no console).
std::string FromRedirectedText(std::string written)
{
    UINT page = GetConsoleOutputCP();
    if (page == 0)
        page = GetACP();
    std::string decoded;
    return std::string(TCodePage::Named("CP" + std::to_string(page)).Decode(written, decoded));
}

// `environment` is not used here: the Windows tests need no variables of their own.
TProgramRun RunProgramHeadless(const std::filesystem::path& folder, const std::string& arguments, const std::string&)
{
    const TTempDir scratch;
    const auto err = scratch / "stderr.txt";
    const auto out = scratch / "stdout.txt";
    // Wide, so that a Japanese argument arrives whole whatever the code page.
    // The program by its full path: under load, Wine's cmd.exe once failed to
    // find a program just copied into the current folder (status 9009).
    const std::wstring command = L"cd /d \"" + folder.wstring() + L"\" && \"" + (folder / L"wayfold-cli.exe").wstring()
        + L"\" " + Widen(arguments) + L" 2> \"" + err.wstring() + L"\" > \"" + out.wstring() + L"\" < NUL";
    const int status = _wsystem(command.c_str());
    return {status, FromRedirectedText(ReadFile(err)), FromRedirectedText(ReadFile(out))};
}

} // namespace wayfold::test
