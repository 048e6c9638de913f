// Every real log and document (KML, GPX) of the shared corpus converts, in the line form
// with altitudes kept, to the document committed beside the golden files
// (reviewed when it was made; WAYFOLD_UPDATE_GOLDEN=1 writes them again).
#include "app/intake.h"
#include "scripted_app_host.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace wayfold {
namespace {

using test::ReadFile;
using test::TScriptedAppHost;
using test::TTempDir;

class Corpus : public testing::TestWithParam<std::string> {};

TEST_P(Corpus, ConvertsToItsExpectedDocument)
{
    const std::string name = GetParam();
    TTempDir dir;
    std::filesystem::copy_file(test::CorpusPath(name), dir / name);
    TScriptedAppHost host;
    const TConversionOptions options{false, TDisplayForm::Line, false};
    const TConversionOutcome outcome = ConvertFile((dir / name).string(), options, host, test::TestEnvironment());
    ASSERT_EQ(outcome, TConversionOutcome::Converted) << (host.Shown.empty() ? "" : host.Shown[0].Text);
    EXPECT_TRUE(host.Shown.empty());

    const auto output = (dir / name).replace_extension(name.ends_with(".kml") ? ".pot" : ".kml");
    test::ExpectMatchesGolden(ReadFile(output), "corpus/" + output.filename().string());
}

std::vector<std::string> CorpusFiles()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(WAYFOLD_CORPUS_DIR))
        if (entry.is_regular_file()
            && (entry.path().extension() == ".log" || entry.path().extension() == ".kml"
                || entry.path().extension() == ".gpx"))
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
