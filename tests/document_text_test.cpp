// What a GPX or KML document's bytes are read as: a UTF-16 document as its
// UTF-8 twin, whatever markup its elements hold, and an unexpected fault
// said in the program's own words.
#include "app/intake.h"
#include "scripted_app_host.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace wayfold {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TScriptedAppHost;
using test::TTempDir;
using test::WriteFile;

// The output of `name` holding `content`, and what the batch showed.
struct TConverted {
    std::string Output;
    std::vector<std::string> Shown;
};

TConverted Convert(const std::string& name, const std::string& content)
{
    TTempDir dir;
    WriteFile(dir / name, content);
    TScriptedAppHost host;
    TConversionOptions options;
    options.Form = TDisplayForm::Point;
    ConvertFiles({(dir / name).string()}, options, host, test::TestEnvironment());
    TConverted converted;
    const fs::path output = fs::path(dir / name).replace_extension(name.ends_with(".gpx") ? ".kml" : ".pot");
    if (fs::exists(output))
        converted.Output = ReadFile(output);
    for (const auto& shown : host.Shown)
        converted.Shown.push_back(shown.Text);
    return converted;
}

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n";

// A vario's flight log: a comment between the tuples every few seconds.
constexpr std::string_view kKml =
    "<kml><Placemark><name>東京</name><LineString><coordinates>\r\n"
    "139.74543,35.6586,12.3 <!-- bat: 89% --> 139.74643,35.6596,13.3\r\n"
    "139.74743,35.6606,14.3</coordinates></LineString></Placemark></kml>\r\n";

constexpr std::string_view kGpx =
    "<gpx><wpt lat=\"35.6586\" lon=\"139.74543\"><name>東京 😀</name></wpt>"
    "<!-- <wpt lat=\"1\" lon=\"2\"/> --><wpt lat=\"35.7\" lon=\"139.8\"/></gpx>\r\n";

TEST(DocumentText, AUtf16DocumentReadsAsItsUtf8Twin)
{
    const struct {
        const char* name;
        std::string_view document;
        bool declared;
        bool mark;
        bool bigEndian;
    } cases[] = {
        {"a KML declared, with its mark", kKml, true, true, false},
        {"a KML with its mark alone", kKml, false, true, false},
        {"a KML declared, big-endian without a mark", kKml, true, false, true},
        {"a KML with its big-endian mark alone", kKml, false, true, true},
        {"a GPX declared, with its mark", kGpx, true, true, false},
        {"a GPX with its mark alone", kGpx, false, true, false},
        {"a GPX declared, big-endian without a mark", kGpx, true, false, true},
    };
    for (const auto& c : cases) {
        const std::string extension = c.document == kKml ? ".kml" : ".gpx";
        const std::string text = (c.declared ? std::string(kDeclaration) : std::string()) + std::string(c.document);
        const std::string mark = !c.mark ? "" : c.bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        const TConverted twin = Convert("walk" + extension, text);
        const TConverted wide = Convert("walk" + extension, mark + test::Utf16(text, c.bigEndian));
        ASSERT_FALSE(twin.Output.empty()) << c.name;
        EXPECT_EQ(wide.Output, twin.Output) << c.name;
        EXPECT_EQ(wide.Shown, twin.Shown) << c.name;
    }
}

// A fault the program did not foresee ends the batch as its own read error,
// naming the file, not with a standard library's message.
TEST(DocumentText, AnUnexpectedFaultIsTheProgramsOwnReadError)
{
    TTempDir dir;
    WriteFile(dir / "a.gpx", "<gpx><wpt lat=\"1\" lon=\"2\"/></gpx>");
    struct TFaultyHost : TScriptedAppHost {
        void ShowMessage(std::string_view) override { throw std::out_of_range("basic_string_view::substr"); }
    } host;
    TConversionOptions options;
    options.ShiftTokyoDatum = true; // a notice, which this host fails to show
    ConvertFiles({(dir / "a.gpx").string()}, options, host, test::TestEnvironment());
    ASSERT_EQ(host.Shown.size(), 1u);
    EXPECT_EQ(host.Shown[0].Kind, "error");
    EXPECT_EQ(host.Shown[0].Text.find("basic_string_view"), std::string::npos) << host.Shown[0].Text;
    EXPECT_NE(host.Shown[0].Text.find("を読み込めません。(Wayfold の内部エラーです)"), std::string::npos)
        << host.Shown[0].Text;
    EXPECT_NE(host.Shown[0].Text.find("a.gpx"), std::string::npos) << host.Shown[0].Text;
}

} // namespace
} // namespace wayfold
