// Every real log and document of the shared corpus converts, and the number of
// points it gives is derived here independently, from the text of the file.
#include "app/intake.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace wayfold {
namespace {

using test::ReadFile;
using test::TScriptedHost;
using test::TTempDir;

std::vector<std::string> Split(const std::string& text, char delimiter)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, delimiter))
        parts.push_back(part);
    if (!text.empty() && text.back() == delimiter)
        parts.emplace_back();
    return parts;
}

std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines = Split(text, '\n');
    for (auto& line : lines)
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
    return lines;
}

// Fields are counted only when the comma (or blank) after them is present.
bool Present(const std::vector<std::string>& fields, std::size_t index)
{
    return index + 1 < fields.size() && !fields[index].empty();
}

// A position for every sentence that names both coordinates: GGA/GNS when the
// file has any, else RMC; GGK; RAW tokens 5 and 6.
std::size_t ExpectedTrackPoints(const std::string& text)
{
    const auto lines = LinesOf(text);
    auto kind = [](const std::string& line) { return line.size() >= 6 ? line.substr(3, 3) : ""; };
    const bool hasGga = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.starts_with("$") && (kind(line) == "GGA" || kind(line) == "GNS");
    });
    std::size_t points = 0;
    for (const auto& line : lines) {
        const auto fields = Split(line, ',');
        if (line.starts_with("$PTNL,GGK"))
            points += Present(fields, 4) && Present(fields, 6);
        else if (line.starts_with("$") && (kind(line) == "GGA" || kind(line) == "GNS"))
            points += Present(fields, 2) && Present(fields, 4);
        else if (line.starts_with("$") && !hasGga && kind(line) == "RMC")
            points += Present(fields, 3) && Present(fields, 5);
        else if (line.starts_with("RAW")) {
            const auto tokens = Split(line, ' ');
            points += Present(tokens, 4) && Present(tokens, 5);
        }
    }
    return points;
}

// Tokens of six or more characters between "<coordinates>" and "</coordinates>".
std::size_t ExpectedKmlPoints(const std::string& text)
{
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; });
    std::size_t points = 0;
    std::size_t at = 0;
    while ((at = lower.find("<coordinates>", at)) != std::string::npos) {
        at += 13;
        const std::size_t end = lower.find("</coordinates>", at);
        std::string inside = text.substr(at, end - at);
        std::replace(inside.begin(), inside.end(), '\t', ' ');
        std::replace(inside.begin(), inside.end(), '\n', ' ');
        for (const auto& token : Split(inside, ' '))
            points += token.size() >= 6;
        at = end;
    }
    return points;
}

std::size_t CountLines(const std::string& text, const std::string& prefix)
{
    std::size_t count = 0;
    for (const auto& line : LinesOf(text))
        count += line.starts_with(prefix);
    return count;
}

// Lines of the line form's coordinates element: 8 spaces and a number.
std::size_t CountCoordinateLines(const std::string& kml)
{
    std::size_t count = 0;
    for (const auto& line : LinesOf(kml))
        count += line.size() > 8 && line.starts_with("        ") && (std::isdigit(static_cast<unsigned char>(line[8])) || line[8] == '-');
    return count;
}

class Corpus : public testing::TestWithParam<std::string> {};

TEST_P(Corpus, ConvertsWithEveryPointItNames)
{
    const std::string name = GetParam();
    const std::string input = ReadFile(test::CorpusPath(name));
    TTempDir dir;
    test::WriteFile(dir / name, input);
    TScriptedHost host;
    host.CurrentOptions.StyleIndex = 0;
    host.CurrentOptions.H0 = false;
    const TFileOutcome outcome = ConvertFile((dir / name).string(), host, test::TestEnvironment());
    ASSERT_EQ(outcome, TFileOutcome::Converted) << (host.Shown.empty() ? "" : host.Shown[0].Text);
    EXPECT_TRUE(host.Shown.empty());

    if (name.ends_with(".kml")) {
        const std::string pot = ReadFile((dir / name).replace_extension(".pot"));
        EXPECT_TRUE(pot.starts_with("DAT=WGS84/WGS84/0.000/0.00000000/0/0/0\r\n"));
        EXPECT_EQ(CountLines(pot, "ORD=POI/tex="), ExpectedKmlPoints(input));
    } else {
        const std::string kml = ReadFile((dir / name).replace_extension(".kml"));
        EXPECT_EQ(CountCoordinateLines(kml), ExpectedTrackPoints(input));
        EXPECT_TRUE(kml.ends_with("</coordinates>\r\n</LineString>\r\n</Placemark>\r\n</Folder>\r\n</kml>\r\n"));
    }
}

std::vector<std::string> CorpusFiles()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(WAYFOLD_CORPUS_DIR))
        if (entry.is_regular_file() && (entry.path().extension() == ".log" || entry.path().extension() == ".kml"))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string TestName(const testing::TestParamInfo<std::string>& info)
{
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(SharedCorpus, Corpus, testing::ValuesIn(CorpusFiles()), TestName);

} // namespace
} // namespace wayfold
