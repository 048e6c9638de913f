// Helpers shared by the tests: files in a fresh folder, fixtures and golden
// files, expected errors, the built program, and the test environment.
#pragma once

#include "runtime/environment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace wayfold::test {

// A path as the program takes it: UTF-8 (path::string() is the ANSI code page on Windows).
std::string Utf8(const std::filesystem::path& path);
std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::string_view content);
std::string FixturePath(const std::string& name);
// The UTF-16 bytes of UTF-8 text, without a byte-order mark.
std::string Utf16(std::string_view utf8, bool bigEndian);
std::string CorpusPath(const std::string& name);

// Compares with tests/golden/<name> byte for byte; with WAYFOLD_UPDATE_GOLDEN=1
// in the environment it writes the file instead, for review.
void ExpectMatchesGolden(const std::string& actual, const std::string& name);

// A folder of its own for each test, removed afterwards.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    // `name` is UTF-8, as the program's paths are.
    std::filesystem::path operator/(const std::string& name) const
    {
        return path_ / std::filesystem::path(std::u8string(name.begin(), name.end()));
    }
    const std::filesystem::path& Path() const { return path_; }
    // Every file in the folder, by name.
    std::vector<std::string> Names() const;

private:
    std::filesystem::path path_;
};

// Runs `action`, which must raise `Error` with `fragment` in its message
// (ExpectError) or with exactly `message` (ExpectErrorMessage).
template <typename Error, typename Action>
void ExpectError(Action action, std::string_view fragment, bool whole = false)
{
    try {
        action();
        ADD_FAILURE() << "no error with \"" << fragment << "\"";
    } catch (const Error& error) {
        if (whole)
            EXPECT_EQ(std::string_view(error.what()), fragment);
        else
            EXPECT_NE(std::string_view(error.what()).find(fragment), std::string_view::npos) << error.what();
    }
}

template <typename Error, typename Action>
void ExpectErrorMessage(Action action, std::string_view message)
{
    ExpectError<Error>(action, message, true);
}

// Runs the built program (copied into `folder` as ./wayfold) without a display
// and with no terminal; returns its exit status, standard error and output.
// `environment` holds further "NAME=value" words for env(1), such as a
// display that cannot be reached.
struct TProgramRun {
    int Status;
    std::string Err;
    std::string Out;
};
TProgramRun RunProgramHeadless(const std::filesystem::path& folder, const std::string& arguments,
                               const std::string& environment = "");

// What the program wrote to `stream`, as UTF-8: Windows writes redirected
// text in the console's code page. Closes the stream.
std::string TextWrittenTo(std::FILE* stream);
// Text that the program wrote to a file or a pipe, as UTF-8.
std::string FromRedirectedText(std::string written);

// UTF-8, "." and ":", and a fixed clock at 14:03:27.
TEnvironment TestEnvironment();

} // namespace wayfold::test
