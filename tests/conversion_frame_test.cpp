// The conversion frame's contract, once, with a reading of its own that
// copies the lines it is given: what every format gets from the frame
// without writing it.
#include "conversion/conversion_frame.h"
#include "conversion/file_code_page.h"
#include "scripted_host.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wayfold {
namespace {

using test::ReadFile;
using test::TScriptedHost;
using test::TTempDir;
using test::WriteFile;

constexpr TOutputKind kCopyOutput{".out", "Copy", " を上書きしますか？"};

// A reading that writes every line it reads, marked with the reading's
// number; with no "*" line it found nothing.
class TCopyReading : public TFormatReading {
public:
    int Readings = 0;
    bool SecondReadingWanted = false;
    bool SecondReadingPrepared = false;
    std::optional<std::string> ReadInstead; // a file that OpenInput gives in place of the input
    std::string SeenOutputPath;

    bool Read(TDecodedLines& lines, TFrameOutput& output, TProgressMeter&) override
    {
        ++Readings;
        TOutputFile& file = output.Open();
        bool found = false;
        TPaddedView line;
        while (lines.Next(line)) {
            file.WriteLine(std::to_string(Readings) + ":" + std::string(line));
            found = found || line.starts_with("*");
        }
        return found;
    }
    bool WantsSecondReading() const override { return SecondReadingWanted && Readings == 1; }
    void PrepareSecondReading() override { SecondReadingPrepared = true; }
    std::shared_ptr<TReadFile> OpenInput(const TInputFile& file, const std::string& outputPath) override
    {
        SeenOutputPath = outputPath;
        if (ReadInstead)
            return std::make_shared<TReadFile>(*ReadInstead);
        return TFormatReading::OpenInput(file, outputPath);
    }
};

TEST(ConversionFrame, WhatTheFrameDoesAroundAReading)
{
    // "é" in UTF-8, and in CP932 two half-width katakana; "東京" in CP932.
    const std::string bothWays = "\xC3\xA9", shiftJis = "\x93\x8C\x8B\x9E";
    const struct {
        const char* name;
        std::string input;
        std::optional<std::string> earlier{}; // an output there before
        bool declined = false;                // the question before replacing it answered Cancel
        bool secondReading = false;           // the reading asks for one
        std::optional<std::string> instead{}; // OpenInput's own file
        TConversionOutcome outcome;
        int readings;
        std::string output; // what lies at the output's path afterwards
    } cases[] = {
        {.name = "found, written and committed",
         .input = "*a\r\nb\r\n",
         .outcome = TConversionOutcome::Converted,
         .readings = 1,
         .output = "1:*a\r\n1:b\r\n"},
        {.name = "an earlier output replaced after the question",
         .input = "*a\r\n",
         .earlier = "earlier",
         .outcome = TConversionOutcome::Converted,
         .readings = 1,
         .output = "1:*a\r\n"},
        {.name = "replacement refused: nothing read",
         .input = "*a\r\n",
         .earlier = "earlier",
         .declined = true,
         .outcome = TConversionOutcome::Declined,
         .readings = 0,
         .output = "earlier"},
        {.name = "no data: the earlier output stays",
         .input = "a\r\n",
         .earlier = "earlier",
         .outcome = TConversionOutcome::NoData,
         .readings = 1,
         .output = "earlier"},
        {.name = "read again from the start once a later line shows the code page",
         .input = "*" + bothWays + "\r\n" + shiftJis + "\r\n",
         .outcome = TConversionOutcome::Converted,
         .readings = 2,
         .output = "2:*ﾃｩ\r\n2:東京\r\n"},
        {.name = "a second reading the reading asked for",
         .input = "*a\r\n",
         .secondReading = true,
         .outcome = TConversionOutcome::Converted,
         .readings = 2,
         .output = "2:*a\r\n"},
        {.name = "the file OpenInput gives is read instead",
         .input = "*not read\r\n",
         .instead = "*document\r\n",
         .outcome = TConversionOutcome::Converted,
         .readings = 1,
         .output = "1:*document\r\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        TTempDir dir;
        WriteFile(dir / "walk.log", row.input);
        if (row.earlier)
            WriteFile(dir / "walk.out", *row.earlier);
        TCopyReading reading;
        reading.SecondReadingWanted = row.secondReading;
        if (row.instead) {
            WriteFile(dir / "document.txt", *row.instead);
            reading.ReadInstead = test::Utf8(dir / "document.txt");
        }
        TEnvironment environment = test::TestEnvironment();
        ChooseFileCodePages(environment, TCodePage::Named("CP932"));
        TScriptedHost host;
        if (row.declined)
            host.Answers = {false};

        EXPECT_EQ(ConvertInFrame(test::Utf8(dir / "walk.log"), kCopyOutput, reading, host, environment), row.outcome);
        EXPECT_EQ(reading.Readings, row.readings);
        EXPECT_EQ(reading.SecondReadingPrepared, row.secondReading);
        EXPECT_EQ(ReadFile(dir / "walk.out"), row.output);
        EXPECT_EQ(reading.SeenOutputPath, row.declined ? "" : test::Utf8(dir / "walk.out"));
        // The question, with the output kind's caption and text, only where a file lay there.
        ASSERT_EQ(host.Shown.size(), row.earlier ? 1u : 0u);
        if (row.earlier) {
            EXPECT_EQ(host.Shown[0].Caption, "Copy");
            EXPECT_NE(host.Shown[0].Text.find("walk.out を上書きしますか？"), std::string::npos) << host.Shown[0].Text;
        }
        // No temporary output is left beside the input.
        for (const std::string& name : dir.Names())
            EXPECT_NE(name[0], '.') << name;
    }
}

} // namespace
} // namespace wayfold
