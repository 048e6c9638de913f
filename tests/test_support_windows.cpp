// The helpers that run the built program and make read-only folders, on Windows.
#include "test_support.h"

#include "runtime/code_page.h"
#include "runtime/windows_text.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace wayfold::test {

// `environment` is not used here: the Windows tests need no variables of their own.
TProgramRun RunProgramHeadless(const std::filesystem::path& folder, const std::string& arguments,
                               const std::string&)
{
    const TTempDir scratch;
    const auto err = scratch / "stderr.txt";
    const auto out = scratch / "stdout.txt";
    // Wide, so that a Japanese argument arrives whole whatever the code page.
    const std::wstring command = L"cd /d \"" + folder.wstring() + L"\" && wayfold-cli.exe " + Widen(arguments)
        + L" 2> \"" + err.wstring() + L"\" > \"" + out.wstring() + L"\" < NUL";
    const int status = _wsystem(command.c_str());
    // Redirected, the program writes in the console's code page (the ANSI
    // one where there is no console): back to UTF-8 for the tests.
    UINT page = GetConsoleOutputCP();
    if (page == 0)
        page = GetACP();
    const TCodePage written = TCodePage::Named("CP" + std::to_string(page));
    std::string decoded;
    const std::string errText(written.Decode(ReadFile(err), decoded));
    const std::string outText(written.Decode(ReadFile(out), decoded));
    return {status, errText, outText};
}

} // namespace wayfold::test
