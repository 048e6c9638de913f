/*
 * Checks how GPX text is read into positions and how whole GPX files become KML documents. The
 * first tests drive the scanner directly, through Scan on the whole text or ScanInPieces on text
 * cut at fixed lengths; both reduce points to the same tuples, so one expected list serves both.
 * The later tests mostly go through Convert, which writes the bytes to a temporary directory, runs
 * ConvertAs against a scripted host and returns the outcome, the document and the messages.
 * Results are held against golden files, a second conversion or text sought in the KML. The time
 * tests cut stamps and coordinates back out of the KML, so they depend on the writer's exact
 * spacing and line ends.
 */
#include "conversion/messages.h"
#include "conversion/xml_encoding.h"
#include "gpx2kml/conversion_run.h"
#include "gpx2kml/gpx_scanner.h"
#include "runtime/errors.h"
#include "scripted_host.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <tuple>

namespace wayfold {
namespace {

using test::ReadFile;
using test::TScriptedHost;
using test::TTempDir;
using test::WriteFile;

using TPositions = std::vector<std::tuple<double, double, double, std::string>>; // lat, lon, ele, name

// Turns each point into a plain tuple so that whole lists compare with ==. The doubles are
// compared exactly, without a tolerance, so an expected value has to be the very double that the
// text reads as.
TPositions Scan(std::string_view text)
{
    TPositions result;
    for (const TGpxPosition& point : ScanGpxText(text))
        result.emplace_back(point.Latitude, point.Longitude, point.Altitude, point.Name);
    return result;
}

// Every piece boundary: a construct may run from one piece into the next.
TPositions ScanInPieces(std::string_view text, std::size_t pieceLength)
{
    // The scanner is given the list by reference and adds to it during Feed. The list is read
    // right after the last piece with no closing call, so a point has to be stored as soon as its
    // element ends; that is also why a point still open at the end does not show up.
    TGpxPositionList list;
    TGpxScanner scanner(list);
    // The last piece may be shorter, as substr stops at the end of the text: 7 bytes in pieces of
    // 3 are fed as 3, 3 and 1. An empty text feeds nothing at all. The length must not be 0, or
    // the loop would not advance.
    for (std::size_t at = 0; at < text.size(); at += pieceLength)
        scanner.Feed(TLineCopy(text.substr(at, pieceLength)));
    TPositions result;
    for (const TGpxPosition& point : list.Points)
        result.emplace_back(point.Latitude, point.Longitude, point.Altitude, point.Name);
    return result;
}

// Each row holds a text and the points expected from it, in document order. A point without an ele
// is expected at altitude 0 and one without a name of its own with an empty name, so a row cannot
// tell a missing ele from one of 0. The same rows run whole and in pieces, so a new row is tested
// at the cuts as well.
const struct {
    const char* name;
    std::string text;
    TPositions points;
} kDocuments[] = {
    {"empty", "", {}},
    {"no position", "<gpx><metadata><name>x</name></metadata></gpx>", {}},
    {"track of two segments",
     "<gpx><trk><name>T</name><trkseg><trkpt lat=\"35.1\" lon=\"139.1\"><ele>10</ele></trkpt>"
     "<trkpt lat=\"35.2\" lon=\"139.2\"><ele>11.5</ele><time>2024-01-01T00:00:00Z</time></trkpt></trkseg>"
     "<trkseg><trkpt lat=\"35.3\" lon=\"139.3\"/></trkseg></trk></gpx>",
     {{35.1, 139.1, 10, ""}, {35.2, 139.2, 11.5, ""}, {35.3, 139.3, 0, ""}}},
    {"waypoints, a route and a track in document order",
     "<gpx><wpt lat='1' lon='2'><name>W</name></wpt><rte><name>R</name><rtept lat='3' lon='4'/></rte>"
     "<trk><trkseg><trkpt lat='5' lon='6'/></trkseg></trk></gpx>",
     {{1, 2, 0, "W"}, {3, 4, 0, ""}, {5, 6, 0, ""}}},
    {"lon before lat, single and double quotes, blanks around =",
     "<trkpt lon = '139.5'\r\n  lat=\"35.5\"></trkpt>",
     {{35.5, 139.5, 0, ""}}},
    {"a namespace prefix on the element",
     "<g:gpx><g:trkpt lat=\"1\" lon=\"2\"><g:ele>3</g:ele></g:trkpt></g:gpx>",
     {{1, 2, 3, ""}}},
    {"a prefixed attribute is another attribute", "<trkpt x:lat=\"1\" lon=\"2\"/>", {}},
    {"lat alone is no position", "<wpt lat=\"1\"><name>n</name></wpt>", {}},
    {"other elements of those names are not points", "<trkptx lat=\"1\" lon=\"2\"/><Trkpt lat=\"1\" lon=\"2\"/>", {}},
    {"references in a name",
     "<wpt lat=\"1\" lon=\"2\"><name>A &amp; B &lt;C&gt; &#26481;&#x4EAC; &quot;&apos; &bogus; &#0;</name></wpt>",
     {{1, 2, 0, "A & B <C> 東京 \"' &bogus; &#0;"}}},
    {"CDATA in a name, markup in it kept",
     "<wpt lat=\"1\" lon=\"2\"><name>x<![CDATA[<b>&amp;]]]>y</name></wpt>",
     {{1, 2, 0, "x<b>&amp;]y"}}},
    {"a comment holding a point", "<!-- <trkpt lat=\"9\" lon=\"9\"/> --><trkpt lat=\"1\" lon=\"2\"/>", {{1, 2, 0, ""}}},
    {"a comment inside a name", "<wpt lat=\"1\" lon=\"2\"><name>a<!-- b -->c</name></wpt>", {{1, 2, 0, "ac"}}},
    {"CDATA and processing instructions outside points",
     "<?xml version=\"1.0\"?><!DOCTYPE gpx><?pi <trkpt lat='9' lon='9'/> ?>"
     "<desc><![CDATA[<trkpt lat='9' lon='9'/>]]></desc><trkpt lat=\"1\" lon=\"2\"/>",
     {{1, 2, 0, ""}}},
    {"a > inside an attribute value", "<trkpt note=\"a>b\" lat=\"1\" lon=\"2\"><ele>4</ele></trkpt>", {{1, 2, 4, ""}}},
    {"names and ele of children deeper down are not the point's",
     "<trkpt lat=\"1\" lon=\"2\"><extensions><x:name>no</x:name><ele>99</ele></extensions><name>yes</name>"
     "</trkpt>",
     {{1, 2, 0, "yes"}}},
    {"a track's name is nobody's",
     "<trk><name>T</name><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>",
     {{1, 2, 0, ""}}},
    {"blanks around numbers and names",
     "<trkpt lat=\" 1.5 \" lon=\"\t2\"><ele>\n 7 \n</ele><name>\n  walk  \n</name></trkpt>",
     {{1.5, 2, 7, "walk"}}},
    {"an empty ele is no altitude", "<trkpt lat=\"1\" lon=\"2\"><ele></ele><ele/></trkpt>", {{1, 2, 0, ""}}},
    {"negative and exponent numbers",
     "<trkpt lat=\"-33.5\" lon=\"-7e1\"><ele>-1.5E2</ele></trkpt>",
     {{-33.5, -70, -150, ""}}},
    {"a point open at the end is dropped",
     "<trkpt lat=\"1\" lon=\"2\"/><trkpt lat=\"3\" lon=\"4\"><ele>5",
     {{1, 2, 0, ""}}},
    {"a tag cut short is dropped", "<trkpt lat=\"1\" lon=\"2\"/><trkpt lat=\"3\" lon=", {{1, 2, 0, ""}}},
    // GPSBabel reads 48.1; the run used to end on '&#52;8.1'.
    {"character references in lat and lon", "<trkpt lat=\"&#52;8.1\" lon=\"&#32;2&#x2E;5\"/>", {{48.1, 2.5, 0, ""}}},
    // An entity's text is no part of the document as read here: it made a
    // placemark at 66,77 that the document does not hold.
    {"a DOCTYPE's internal subset is passed over whole",
     "<!DOCTYPE gpx [\n<!ENTITY e \"<wpt lat='66' lon='77'/>\">\n<!-- ] > ' -->\n<!ATTLIST x y CDATA '>'>\n]>"
     "<trkpt lat=\"1\" lon=\"2\"/>",
     {{1, 2, 0, ""}}},
};

TEST(GpxScanner, Documents)
{
    for (const auto& document : kDocuments) {
        EXPECT_EQ(Scan(document.text), document.points) << document.name;
        // Pieces of 1 byte put a cut at every place in the document, inside tags, references,
        // CDATA marks and the bytes of a wide character. Lengths 2, 3 and 7 shift the cuts so that
        // a mark such as "-->" or "]]>" arrives sometimes whole and sometimes split.
        for (std::size_t piece : {1, 2, 3, 7})
            EXPECT_EQ(ScanInPieces(document.text, piece), document.points) << document.name << ", pieces of " << piece;
    }
}

// The message must quote the text as read, so a user can find it in the file. An empty lat is
// refused here, while an empty ele in kDocuments just means no altitude. "nan" is refused too,
// although common number parsers accept it.
TEST(GpxScanner, NumbersThatAreNotDecimalsAreRefused)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"<trkpt lat=\"35,5\" lon=\"139\"/>", "'35,5' は浮動小数点数ではありません"},
        {"<trkpt lat=\"35\" lon=\"E139\"/>", "'E139' は浮動小数点数ではありません"},
        {"<trkpt lat=\"\" lon=\"139\"/>", "'' は浮動小数点数ではありません"},
        {"<trkpt lat=\"1\" lon=\"2\"><ele>12 m</ele></trkpt>", "'12 m' は浮動小数点数ではありません"},
        {"<trkpt lat=\"1\" lon=\"2\"><ele>nan</ele></trkpt>", "'nan' は浮動小数点数ではありません"},
    };
    for (const auto& c : cases)
        test::ExpectErrorMessage<ConversionError>([&] { ScanGpxText(c.text); }, c.message);
}

TEST(GpxScanner, HoldsNoMoreThanItsLimitWhateverTheDocument)
{
    // A name of 10 MB and a tag of 10 MB: kept to 64 KB each.
    std::string text = "<wpt lat=\"1\" lon=\"2\"><name>" + std::string(10 << 20, 'n') + "</name></wpt>";
    // The position stands before the padding on purpose, so it lies within the first 64 KB of the
    // tag. The case where lat and lon come after more than that is left to the next test.
    text += "<trkpt lat=\"3\" lon=\"4\" pad=\"" + std::string(10 << 20, 'p') + "\"/>";
    const std::vector<TGpxPosition> points = ScanGpxText(text);
    ASSERT_EQ(points.size(), 2u);
    // The input name is 10 << 20 = 10,485,760 bytes and exactly 1 << 16 = 65,536 remain. The
    // letters are one byte each, so the cut can fall right on the limit.
    EXPECT_EQ(points[0].Name.size(), 1u << 16);
    EXPECT_EQ(points[1].Latitude, 3); // its attributes came before the padding
}

// A name split by empty comments slipped past the limit (a 240 MB document
// wrote a 240 MB name); one of 23,500 "あ" was cut inside a character; a
// start tag longer than the limit lost the lat and lon after it; an end tag
// longer than the limit, compacted, no longer ended its element.
TEST(GpxScanner, TheLimitHoldsAcrossMarkupCutsWholeCharactersAndKeepsALongTagsPosition)
{
    // Each run of 60,000 letters is below the limit of 65,536 by itself, but the eight make
    // 480,000. A limit counted anew after each comment would let them all through; the row expects
    // 65,536 for the whole name.
    std::string split = "<wpt lat=\"1\" lon=\"2\"><name>";
    for (int k = 0; k < 8; ++k)
        split += std::string(60'000, 'n') + "<!---->";
    split += "</name></wpt>";
    // The character takes 3 bytes in UTF-8, so 23,500 of them are 70,500 bytes, past the limit.
    // 65,536 / 3 gives 21,845 whole characters, and times 3 that is 65,535 bytes: the name ends
    // one byte short of the limit instead of inside a character.
    std::string wide = "<wpt lat=\"1\" lon=\"2\"><name>";
    for (int k = 0; k < 23'500; ++k)
        wide += "あ";
    wide += "</name></wpt>";
    // The attributes come to 98,890 bytes, so lat and lon stand well past the first 65,536 bytes
    // of the tag. Their names are numbered because XML allows an attribute name only once in a
    // tag.
    std::string junk;
    for (int k = 0; k < 10'000; ++k)
        junk += " a" + std::to_string(k) + "=\"x\"";
    const struct {
        const char* name;
        std::string text;
        std::size_t nameSize;
        double latitude;
    } cases[] = {
        {"a name split by comments", split, 1u << 16, 1},
        {"a name of wide characters", wide, (1u << 16) / 3 * 3, 1},
        {"70,000 line feeds before lat", "<trkpt" + std::string(70'000, '\n') + "lat=\"5\"\nlon=\"6\"/>", 0, 5},
        {"10,000 attributes before lat", "<trkpt" + junk + " lat='7' lon='8'><ele>1</ele></trkpt>", 0, 7},
        {"a long end tag", "<trkpt lat='9' lon='1'><x></x" + std::string(70'000, ' ') + "></trkpt>", 0, 9},
    };
    for (const auto& c : cases) {
        // Once in pieces of 4096, so that the limit is reached over many calls of Feed, and once
        // with the whole text as a single piece, so that it is reached within one call. Both must
        // cut at the same byte.
        for (std::size_t piece : {std::size_t{4096}, c.text.size()}) {
            const TPositions points = ScanInPieces(c.text, piece);
            // Stops the test when the count is off, since the next lines read points[0]. For the
            // long end tag this count is the real check: if the x element were not ended, the end
            // tag after it would not close the point, which would be dropped as still open.
            ASSERT_EQ(points.size(), 1u) << c.name;
            EXPECT_EQ(std::get<0>(points[0]), c.latitude) << c.name;
            EXPECT_EQ(std::get<3>(points[0]).size(), c.nameSize) << c.name;
        }
    }
}

// Options not set here keep the defaults of TConversionOptions. WithTimes starts from this
// function and adds the one option it needs.
TConversionOptions OptionsOf(TDisplayForm form, bool flatten, bool shiftDatum = false)
{
    TConversionOptions options;
    options.Form = form;
    options.FlattenAltitudes = flatten;
    options.ShiftTokyoDatum = shiftDatum;
    return options;
}

// Shared by several tests, and the gpx-walk golden files follow from it, so a change here means
// new golden files. It begins with a UTF-8 byte order mark, holds one altitude below 0 to force a
// lift, one point without an ele, a track of two segments and a single time.
constexpr std::string_view kWalk =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
    "  <wpt lat=\"35.6586\" lon=\"139.7454\"><ele>333</ele><name>東京タワー &amp; 展望台</name></wpt>\n"
    "  <trk><name>散歩</name><trkseg>\n"
    "    <trkpt lat=\"35.65\" lon=\"139.74\"><ele>-2.5</ele><time>2024-05-01T00:00:00Z</time></trkpt>\n"
    "    <trkpt lat=\"35.66\" lon=\"139.75\"><ele>4</ele></trkpt>\n"
    "  </trkseg><trkseg>\n"
    "    <trkpt lat=\"35.67\" lon=\"139.76\"/>\n"
    "  </trkseg></trk>\n"
    "</gpx>\n";

// What a run leaves behind, copied out so that it can be examined after the host and the directory
// are gone. Document stays empty when no KML was written, so two runs that both wrote nothing
// would compare equal; check Outcome as well.
struct TConverted {
    TConversionOutcome Outcome;
    std::string Document;
    std::vector<std::string> Shown;
};

// Each call works in its own directory, so runs cannot see each other's files. The file is always
// walk.gpx, which is why expected messages end in that name and why two conversions can be
// compared byte for byte. An exception from ConvertAs passes straight through to the caller, as
// the tests of refused input need.
TConverted Convert(std::string_view content, const TConversionOptions& options,
                   const TEnvironment& environment = test::TestEnvironment())
{
    TTempDir dir;
    WriteFile(dir / "walk.gpx", content);
    TScriptedHost host;
    TConverted result;
    result.Outcome = ConvertAs(kGpxToKml, test::Utf8(dir / "walk.gpx"), options, host, environment);
    if (std::filesystem::exists(dir / "walk.kml"))
        result.Document = ReadFile(dir / "walk.kml");
    for (const auto& shown : host.Shown)
        result.Shown.push_back(shown.Text);
    return result;
}

// XML Schema bounds a GPX's lat and lon. A point beyond is passed over and
// said (it is a number, not "not a number"), the document's other points
// converted; no 301-digit coordinate is written.
TEST(GpxToKml, APositionOutOfRangeIsPassedOverAndSaid)
{
    const std::string good = "<wpt lat=\"35.5\" lon=\"139.5\"/>";
    const struct {
        const char* name;
        std::string point;
        const char* quoted;
    } cases[] = {
        {"a latitude of 91", "<wpt lat=\"91\" lon=\"2\"/>", "lat=\"91\""},
        {"a longitude of 359.5", "<trkseg><trkpt lat=\"1\" lon=\"359.5\"><ele>3</ele></trkpt></trkseg>",
         "lon=\"359.5\""},
        {"a longitude just past 180", "<wpt lat=\"1\" lon=\"180.0000001\"/>", "lon=\"180.0000001\""},
        {"a latitude of 1e300", "<wpt lat=\"1e300\" lon=\"2\"/>", "lat=\"1e300\""},
        {"a longitude of -180.5 after a blank", "<wpt lat=\"1\" lon=\" -180.5\"/>", "lon=\"-180.5\""},
    };
    // The document of the good point alone is the yardstick. Each case puts a point out of range
    // before that same point, so an equal document shows that the refused one left no trace and
    // did not stop the reading.
    const TConverted alone = Convert("<gpx>" + good + "</gpx>", OptionsOf(TDisplayForm::Point, true));
    for (const auto& c : cases) {
        const TConverted converted = Convert("<gpx>" + c.point + good + "</gpx>", OptionsOf(TDisplayForm::Point, true));
        EXPECT_EQ(converted.Outcome, TConversionOutcome::Converted) << c.name;
        EXPECT_EQ(converted.Document, alone.Document) << c.name;
        EXPECT_EQ(converted.Shown,
                  (std::vector<std::string>{"範囲外の位置 " + std::string(c.quoted)
                                            + " は変換しませんでした (緯度は -90～90、経度は "
                                              "-180～180)。\nwalk.gpx"})) // a box names its file
            << c.name;
    }
    // Their edges are in range; a document of such points alone holds none.
    EXPECT_TRUE(
        Convert("<gpx><wpt lat=\"-90\" lon=\"180\"/></gpx>", OptionsOf(TDisplayForm::Point, true)).Shown.empty());
    // Two refused points give one message, not two: it quotes the first, lat="91", and counts the
    // others, here 1. With no point left the outcome is NoData rather than an error.
    const TConverted none = Convert("<gpx><wpt lat=\"91\" lon=\"2\"/><wpt lat=\"1\" lon=\"181\"/></gpx>",
                                    OptionsOf(TDisplayForm::Point, true));
    EXPECT_EQ(none.Outcome, TConversionOutcome::NoData);
    EXPECT_EQ(none.Shown,
              (std::vector<std::string>{"範囲外の位置 lat=\"91\" は変換しませんでした (緯度は -90～90、経度は "
                                        "-180～180)。ほかにも 1 個の範囲外の位置を変換しませんでした。\nwalk.gpx"}));
}

TEST(GpxToKml, DocumentsOfBothFormsAndTheAltitudeOptions)
{
    const struct {
        TConversionOptions options;
        const char* golden;
    } cases[] = {
        {OptionsOf(TDisplayForm::Line, false), "gpx-walk-line.kml"},   // the lowest ele, -2.5, lifts every position
        {OptionsOf(TDisplayForm::Point, false), "gpx-walk-point.kml"}, // the waypoint's name names its placemark
        {OptionsOf(TDisplayForm::Line, true), "gpx-walk-flat.kml"},
        // GPX is WGS 84: the datum option changes nothing
        {OptionsOf(TDisplayForm::Line, true, true), "gpx-walk-flat.kml"},
    };
    // With altitudes kept, the lowest value is taken to 0 and the others rise by the same amount:
    // -2.5 becomes 0, 4 becomes 6.5 and the waypoint's 333 becomes 335.5. The last two rows share
    // a golden file, which is how the datum option is shown to have no effect.
    for (const auto& c : cases) {
        const TConverted converted = Convert(kWalk, c.options);
        EXPECT_EQ(converted.Outcome, TConversionOutcome::Converted);
        EXPECT_TRUE(converted.Shown.empty());
        test::ExpectMatchesGolden(converted.Document, c.golden);
    }
}

// The line form draws a GPX as its viewers do: a line for each track segment
// and each route, named by its track's or route's name (else the file's), a
// placemark for each waypoint, in document order. It drew one line through
// waypoints, routes and segments alike, zigzagging through a lunch break.
TEST(GpxToKml, TheLineFormDrawsEachKindInItsOwnShape)
{
    const struct {
        const char* golden;
        std::string gpx;
        std::vector<std::string> waypoints; // "lon,lat" of its waypoints
    } cases[] = {
        {"gpx-kinds-waypoints.kml",
         "<gpx><wpt lat='35.1' lon='139.1'><name>Hut</name></wpt>"
         "<wpt lat='35.2' lon='139.2'/></gpx>",
         {"139.10000000,35.10000000", "139.20000000,35.20000000"}},
        {"gpx-kinds-route.kml",
         "<gpx><rte><name>Ridge</name><rtept lat='35.1' lon='139.1'/>"
         "<rtept lat='35.2' lon='139.2'/></rte></gpx>",
         {}},
        {"gpx-kinds-two-tracks.kml",
         "<gpx><trk><name>Day 1</name><trkseg><trkpt lat='35.1' lon='139.1'/><trkpt lat='35.2' lon='139.2'/></trkseg>"
         "<trkseg><trkpt lat='35.3' lon='139.3'/></trkseg></trk>"
         "<trk><name>Day 2</name><trkseg><trkpt lat='36.1' lon='140.1'/></trkseg>"
         "<trkseg><trkpt lat='36.2' lon='140.2'/><trkpt lat='36.3' lon='140.3'/></trkseg></trk></gpx>",
         {}},
        {"gpx-kinds-hut-peak-lunch.kml",
         "<gpx><wpt lat='35.10' lon='139.10'><ele>1200</ele><name>Hut</name></wpt>"
         "<wpt lat='35.20' lon='139.20'><ele>2100</ele><name>Peak</name></wpt>"
         "<trk><trkseg><trkpt lat='35.11' lon='139.11'><ele>1210</ele></trkpt>"
         "<trkpt lat='35.15' lon='139.15'><ele>1650</ele></trkpt></trkseg>"
         "<trkseg><trkpt lat='35.16' lon='139.16'><ele>1700</ele></trkpt>"
         "<trkpt lat='35.19' lon='139.19'><ele>2090</ele></trkpt></trkseg></trk></gpx>",
         {"139.10000000,35.10000000", "139.20000000,35.20000000"}},
        {"gpx-kinds-between-segments.kml",
         "<gpx><trk><name>T</name><trkseg><trkpt lat='35.1' lon='139.1'/></trkseg></trk>"
         "<wpt lat='35.5' lon='139.5'><name>Spring</name></wpt>"
         "<trk><trkseg><trkpt lat='35.2' lon='139.2'/></trkseg></trk></gpx>",
         {"139.50000000,35.50000000"}},
        {"gpx-kinds-route-and-track.kml",
         "<gpx><rte><name>Plan</name><rtept lat='35.1' lon='139.1'/><rtept lat='35.3' lon='139.3'/></rte>"
         "<trk><name>Walked</name><extensions><name>not the track's</name></extensions>"
         "<trkseg><trkpt lat='35.1' lon='139.1'/><trkpt lat='35.2' lon='139.25'/></trkseg></trk></gpx>",
         {}},
    };
    for (const auto& c : cases) {
        const TConverted converted = Convert(c.gpx, OptionsOf(TDisplayForm::Line, false));
        EXPECT_EQ(converted.Outcome, TConversionOutcome::Converted) << c.golden;
        test::ExpectMatchesGolden(converted.Document, c.golden);
        // A waypoint's position is never a line's.
        const std::string& kml = converted.Document;
        // For each place where the waypoint's coordinates appear, looks back to the nearest
        // opening Placemark and wants a Point element between the two; inside a line there would
        // be none. That a waypoint appears at all is covered by the golden file, as this loop has
        // nothing to check when the text is not found.
        for (const std::string& waypoint : c.waypoints) {
            for (std::size_t at = kml.find(waypoint); at != std::string::npos; at = kml.find(waypoint, at + 1)) {
                const std::size_t placemark = kml.rfind("<Placemark>", at);
                EXPECT_NE(kml.substr(placemark, at - placemark).find("<Point>"), std::string::npos) << c.golden;
            }
        }
    }
}

TEST(GpxToKml, ADocumentOnOneLineInPiecesGivesTheSameDocument)
{
    std::string oneLine(kWalk);
    // In kWalk the line breaks stand only between tags, never in a name or value, so removing them
    // must not change the result and the golden file of the unchanged document still applies.
    std::erase(oneLine, '\n');
    TEnvironment environment = test::TestEnvironment();
    environment.Reading.BlockSize = 64; // pieces and blocks cut through tags and names
    const TConverted converted = Convert(oneLine, OptionsOf(TDisplayForm::Point, false), environment);
    test::ExpectMatchesGolden(converted.Document, "gpx-walk-point.kml");
}

// The track here has an empty segment and the only name belongs to the metadata, so nothing counts
// as a position. The directory listing shows that no extra file stays behind, and the content of
// empty.kml that the earlier document was not replaced or emptied.
TEST(GpxToKml, NoPositionMakesNoDocumentAndKeepsAnEarlierOne)
{
    TTempDir dir;
    WriteFile(dir / "empty.gpx", "<gpx><metadata><name>x</name></metadata><trk><trkseg/></trk></gpx>");
    WriteFile(dir / "empty.kml", "earlier");
    TScriptedHost host;
    EXPECT_EQ(ConvertAs(kGpxToKml, test::Utf8(dir / "empty.gpx"), OptionsOf(TDisplayForm::Line, false), host,
                        test::TestEnvironment()),
              TConversionOutcome::NoData);
    EXPECT_EQ(ReadFile(dir / "empty.kml"), "earlier");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"empty.gpx", "empty.kml"}));
}

// The first point is valid and the second fails, so the error comes when part of the input has
// already been read. Listing the directory afterwards proves that neither a KML nor a partial file
// remains.
TEST(GpxToKml, ABadNumberEndsTheRunAndLeavesNoDocument)
{
    TTempDir dir;
    WriteFile(dir / "bad.gpx", "<trkpt lat=\"1\" lon=\"2\"/><trkpt lat=\"3\" lon=\"4\"><ele>high</ele></trkpt>");
    TScriptedHost host;
    test::ExpectErrorMessage<ConversionError>(
        [&] {
            ConvertAs(kGpxToKml, test::Utf8(dir / "bad.gpx"), OptionsOf(TDisplayForm::Line, true), host,
                      test::TestEnvironment());
        },
        "'high' は浮動小数点数ではありません");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"bad.gpx"});
}

// Each altitude is a valid double by itself, so reading them succeeds. Taking -1e308 up to 0 adds
// 1e308 to the other, and 2.7e308 is beyond the largest double, about 1.8e308. The message quotes
// the altitude that overflows, not the lowest one that causes the lift.
TEST(GpxToKml, AnAltitudeLiftedPastTheLargestDoubleIsRefused)
{
    const TConversionOptions options = OptionsOf(TDisplayForm::Line, false);
    test::ExpectErrorMessage<ConversionError>(
        [&] {
            Convert(
                "<trkpt lat=\"1\" lon=\"2\"><ele>-1e308</ele></trkpt><trkpt lat=\"1\" lon=\"2\">"
                "<ele>1.7e308</ele></trkpt>",
                options);
        },
        "'1.7e308' は、最も低い高度を 0 m に持ち上げると大きくなりすぎて扱えません");
}

// A UTF-8 document whose <desc> held 1.1 MB of Japanese, no byte below 0x40 in
// a whole piece, was cut inside a character, failed the UTF-8 check and was
// read again as Shift-JIS: every name came out garbled.
TEST(GpxToKml, ALongRunWithoutAsciiIsStillUtf8)
{
    TEnvironment environment = test::TestEnvironment();
    // With CP932 as the fallback, a wrong decision against UTF-8 would show up as a garbled name
    // in the final check. The description is 370,000 characters of 3 bytes, 1,110,000 bytes
    // without a line break or any other ASCII byte to cut at.
    environment.FallbackCodePage = TCodePage::Named("CP932");
    std::string document = "<gpx><metadata><desc>";
    for (int k = 0; k < 370'000; ++k)
        document += "東";
    document += "</desc></metadata><wpt lat=\"35.68\" lon=\"139.76\"><name>東京駅</name></wpt></gpx>";
    const TConverted converted = Convert(document, OptionsOf(TDisplayForm::Point, true), environment);
    EXPECT_EQ(converted.Outcome, TConversionOutcome::Converted);
    EXPECT_NE(converted.Document.find("<name> 東京駅 </name>"), std::string::npos);
}

// A document's declared encoding is honoured, as GPSBabel does: "Café
// München" in ISO-8859-1 came out with U+FFFD, and a UTF-16 document had
// no position at all. Each gives the document of its UTF-8 twin.
TEST(GpxToKml, TheDeclaredEncodingIsHonoured)
{
    // Puts the name's bytes into the text as they are, so the caller supplies them in the declared
    // encoding. For UTF-16 the whole text is converted afterwards, declaration included. A second
    // waypoint follows the name, so reading has to carry on correctly beyond it.
    const auto document = [](std::string_view declaration, std::string_view name) {
        return "<?xml version=\"1.0\" encoding=\"" + std::string(declaration)
            + "\"?>\n<gpx>\n<wpt lat=\"48.1\" lon=\"11.5\"><name>" + std::string(name)
            + "</name></wpt>\n<wpt lat=\"48.2\" lon=\"11.6\"/>\n</gpx>\n";
    };
    TEnvironment environment = test::TestEnvironment();
    environment.FallbackCodePage = TCodePage::Named("CP932");
    const TConversionOptions points = OptionsOf(TDisplayForm::Point, true);
    const struct {
        const char* name;
        std::string bytes;
        std::string utf8Name;
    } cases[] = {
        {"ISO-8859-1", document("ISO-8859-1", "Caf\xE9 M\xFCnchen"), "Café München"},
        {"latin1, in single quotes",
         "<?xml version='1.0' encoding='latin1'?>\n<gpx>\n<wpt lat=\"48.1\" lon=\"11.5\"><name>Caf\xE9</name></wpt>\n"
         "<wpt lat=\"48.2\" lon=\"11.6\"/>\n</gpx>\n",
         "Café"},
        {"windows-1252", document("windows-1252", "\x80 5"), "€ 5"},
        {"Shift_JIS", document("Shift_JIS", "\x93\x8C\x8B\x9E"), "東京"},
        {"Windows-31J", document("Windows-31J", "\x93\x8C\x8B\x9E"), "東京"},
        {"EUC-JP", document("EUC-JP", "\xC5\xEC\xB5\xFE"), "東京"},
        {"UTF-16 little-endian with its mark", "\xFF\xFE" + test::Utf16(document("UTF-16", "東京 😀"), false), "東京 😀"},
        {"UTF-16 big-endian without a mark", test::Utf16(document("UTF-16", "東京"), true), "東京"},
    };
    for (const auto& c : cases) {
        const TConverted converted = Convert(c.bytes, points, environment);
        // The twin has the same positions and name but is written and declared as UTF-8. Equal
        // documents alone would also pass if both names were lost, so the last check looks for the
        // name in the twin.
        const TConverted twin = Convert(document("UTF-8", c.utf8Name), points, environment);
        EXPECT_EQ(converted.Outcome, TConversionOutcome::Converted) << c.name;
        EXPECT_EQ(converted.Document, twin.Document) << c.name;
        EXPECT_NE(twin.Document.find(c.utf8Name), std::string::npos) << c.name;
    }
    // Caught by hand because the test looks at the refusal's kind and detail, not at a message
    // text. The detail must be the encoding's name as the document declares it. Any other
    // exception type is not caught here and fails the test.
    try {
        Convert(document("KOI8-R", "x"), points, environment);
        ADD_FAILURE() << "an encoding it cannot read was read";
    } catch (const TRefusal& unreadable) {
        EXPECT_EQ(unreadable.Kind, TRefusal::TKind::UnreadableEncoding);
        EXPECT_EQ(unreadable.Detail, "KOI8-R");
    }
}

TEST(GpxToKml, AShiftJisDocumentIsReadInTheFallbackCodePage)
{
    TEnvironment environment = test::TestEnvironment();
    environment.FallbackCodePage = TCodePage::Named("CP932");
    // "東京" in Shift-JIS, after a first line outside ASCII read as UTF-8 first.
    const std::string document = "<!-- \xC3\xA9 -->\n<wpt lat=\"1\" lon=\"2\"><name>\x93\x8C\x8B\x9E</name></wpt>\n";
    // No encoding is declared. The bytes C3 A9 in the first line are valid UTF-8, but 93 on the
    // second line cannot begin a UTF-8 character, so the choice of encoding has to change after
    // text has already been read.
    const TConverted converted = Convert(document, OptionsOf(TDisplayForm::Point, true), environment);
    EXPECT_EQ(converted.Outcome, TConversionOutcome::Converted);
    EXPECT_NE(converted.Document.find("<name> 東京 </name>"), std::string::npos) << converted.Document;

    // Its lifted second reading (an altitude below 0 m, altitudes kept) is in the code page the first settled on.
    const std::string below =
        "<!-- \xC3\xA9 -->\n<wpt lat=\"1\" lon=\"2\"><ele>-3</ele></wpt>\n"
        "<wpt lat=\"1\" lon=\"2\"><ele>2</ele><name>\x93\x8C\x8B\x9E</name></wpt>\n";
    // The lowest altitude, -3, goes to 0, so the second point's 2 becomes 5.0. The text sought
    // holds the decoded name and that altitude in one placemark, which proves the lift and the
    // code page together.
    const TConverted lifted = Convert(below, OptionsOf(TDisplayForm::Point, false), environment);
    EXPECT_EQ(lifted.Outcome, TConversionOutcome::Converted);
    EXPECT_NE(lifted.Document.find("<name> 東京 </name> <styleUrl>#msn_placemark_circle</styleUrl> <Point> "
                                   "<coordinates> 2.00000000,1.00000000,5.0 </coordinates>"),
              std::string::npos)
        << lifted.Document;
}

// Altitudes are kept, so a document with an altitude below 0 is lifted and therefore read twice;
// the times have to survive that.
TConversionOptions WithTimes(TDisplayForm form)
{
    TConversionOptions options = OptionsOf(form, false);
    options.WriteTimes = true;
    return options;
}

// The time stamp of each placemark of a point-form document, "-" without one.
std::vector<std::string> PlacemarkTimes(const std::string& document)
{
    std::vector<std::string> times;
    for (std::size_t at = document.find("<Placemark> <name>"); at != std::string::npos;
         at = document.find("<Placemark> <name>", at + 1)) {
        // The search for the stamp is not bounded by the placemark, so a hit beyond its end
        // belongs to a later one and counts as "-". The 6 is the length of "<when>". Only the
        // first stamp of a placemark is taken.
        const std::size_t end = document.find("</Placemark>", at);
        const std::size_t when = document.find("<when>", at);
        times.push_back(when == std::string::npos || when > end
                            ? "-"
                            : document.substr(when + 6, document.find("</when>", when) - when - 6));
    }
    return times;
}

std::string Gpx(std::string_view points)
{
    return "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
        + std::string(points) + "</gpx>\n";
}

TEST(GpxTimes, EachKindOfTime)
{
    const struct {
        const char* name;
        std::string gpx;
        std::vector<std::string> times;
    } rows[] = {
        {"Z", Gpx("<wpt lat='1' lon='2'><time>2026-04-01T09:30:05Z</time></wpt>"), {"2026-04-01T09:30:05Z"}},
        {"+09:00 is taken to UTC",
         Gpx("<trk><trkseg><trkpt lat='1' lon='2'><time>2026-04-01T08:30:05+09:00</time>"
             "</trkpt></trkseg></trk>"),
         {"2026-03-31T23:30:05Z"}},
        {"a fraction kept as written",
         Gpx("<rte><rtept lat='1' lon='2'><time> 2026-04-01T09:30:05.120Z </time>"
             "</rtept></rte>"),
         {"2026-04-01T09:30:05.120Z"}},
        {"no zone is UTC",
         Gpx("<wpt lat='1' lon='2'><time>2026-04-01T09:30:05</time></wpt>"),
         {"2026-04-01T09:30:05Z"}},
        {"mixed: none, unreadable, and the time of an extension passed over",
         Gpx("<wpt lat='1' lon='2'><time>2026-04-01T09:30:05Z</time></wpt>"
             "<wpt lat='1' lon='2'></wpt>"
             "<wpt lat='1' lon='2'><time>yesterday</time></wpt>"
             "<wpt lat='1' lon='2'><extensions><time>2026-04-01T10:00:00Z</time></extensions></wpt>"
             "<wpt lat='1' lon='2'><time>2026-02-30T09:30:05Z</time></wpt>"),
         {"2026-04-01T09:30:05Z", "-", "-", "-", "-"}},
    };
    // 08:30:05 at +09:00 is nine hours earlier in UTC, 23:30:05 on the day before, so the date
    // changes as well. February 30 has the right form but is no real date and gives no stamp.
    // Every row has at least one readable time, and no message is expected even when unreadable
    // ones stand beside it.
    for (const auto& row : rows) {
        const TConverted converted = Convert(row.gpx, WithTimes(TDisplayForm::Point));
        EXPECT_EQ(PlacemarkTimes(converted.Document), row.times) << row.name;
        EXPECT_TRUE(converted.Shown.empty()) << row.name;
    }
}

// A document without times: as without the option, byte for byte, and one
// message. With times, the golden documents of both forms.
TEST(GpxTimes, DocumentsWithAndWithoutTimes)
{
    const std::string noTimes =
        Gpx("<trk><trkseg><trkpt lat='1' lon='2'/><trkpt lat='1.5' lon='2'/></trkseg></trk>"
            "<wpt lat='1' lon='2'><name>hut</name></wpt>");
    // The comparison is with a run of the same form without the option, so asking for times that
    // do not exist may change nothing in the document. The only difference is the message, to
    // which the file's name is added.
    for (const TDisplayForm form : {TDisplayForm::Line, TDisplayForm::Point}) {
        const TConverted with = Convert(noTimes, WithTimes(form));
        EXPECT_EQ(with.Document, Convert(noTimes, OptionsOf(form, false)).Document);
        EXPECT_EQ(with.Shown, std::vector<std::string>{std::string(messages::kNoTimes) + "\nwalk.gpx"});
    }
    const std::string ride = ReadFile(test::FixturePath("times/ride.gpx"));
    test::ExpectMatchesGolden(Convert(ride, WithTimes(TDisplayForm::Line)).Document, "times-gpx-line.kml");
    test::ExpectMatchesGolden(Convert(ride, WithTimes(TDisplayForm::Point)).Document, "times-gpx-point.kml");
    // A lifted document is read twice: the times come out once.
    const TConverted lifted = Convert(kWalk, WithTimes(TDisplayForm::Line));
    // The first track point of kWalk has altitude -2.5 and the only time, so its coordinate must
    // come out at 0.0 directly after its stamp. This also makes sure that the text used as the
    // starting place in the next check exists.
    EXPECT_NE(lifted.Document.find("<when>2024-05-01T00:00:00Z</when>\r\n      <gx:coord>139.74000000 35.65000000 0.0"),
              std::string::npos);
    EXPECT_EQ(lifted.Document.find("<when>", lifted.Document.find("</when>\r\n      <gx:coord>")), std::string::npos);
}

// The lines of `document` between each `open` and the `close` after it,
// with the first `open` at or after `from`.
std::vector<std::string> LinesBetween(const std::string& document, std::string_view open, std::string_view close,
                                      std::size_t& from)
{
    // Reads one pair of marks per call. On success `from` is moved to the closing mark, so the
    // next call goes on from there; if the opening mark is not found, `from` stays as it was and
    // the result is empty. Empty lines are left out, and the last line is cut at the closing mark.
    std::vector<std::string> lines;
    const std::size_t start = document.find(open, from);
    if (start == std::string::npos)
        return lines;
    const std::size_t end = document.find(close, start);
    std::size_t at = start + open.size();
    while (at < end) {
        const std::size_t next = std::min(document.find("\r\n", at), end);
        if (next > at)
            lines.push_back(document.substr(at, next - at));
        at = next + 2;
    }
    from = end;
    return lines;
}

// Tracks long enough to take several of the writer's pieces each, beside
// a short one and one without times: each track placemark holds its own
// line's positions and times, in order, none from its neighbours.
TEST(GpxTimes, EachTrackHoldsItsOwnLinesPositions)
{
    struct TTrackRow {
        const char* name;
        int points;
        bool timed;
    };
    const TTrackRow rows[] = {
        {"long", 6000, true}, {"short", 3, true}, {"untimed", 2000, false}, {"longer", 9000, true}};
    std::string points;
    // Runs on through all tracks, untimed ones included, and gives each point its own latitude and
    // time. The 17,003 points end at second 17,002, or 04:43:22, so no time repeats within the day
    // and a position from a neighbouring track cannot pass unnoticed.
    int second = 0;
    for (const TTrackRow& row : rows) {
        points += std::string("<trk><name>") + row.name + "</name><trkseg>";
        for (int i = 0; i < row.points; ++i, ++second) {
            char point[160];
            // For second 6001 the latitude is 35.06001. The longitude follows the index within the
            // track and starts again in each one. Altitudes run from 0 to 699 and are never
            // negative, so nothing is lifted.
            std::snprintf(point, sizeof point, "<trkpt lat='%d.%05d' lon='139.%05d'><ele>%d</ele>%s</trkpt>\n",
                          35 + second / 100000, second % 100000, i, i % 700, row.timed ? "<time>T</time>" : "");
            std::string text = point;
            // The T inside the time element is a mark to be replaced by the real stamp; at + 6 is
            // the place just after "<time>". Untimed rows have no such mark and keep their text.
            // Second 6001 gives 01:40:01.
            if (const std::size_t at = text.find("<time>T"); at != std::string::npos) {
                char time[32];
                std::snprintf(time, sizeof time, "2026-04-01T%02d:%02d:%02dZ", second / 3600 % 24, second / 60 % 60,
                              second % 60);
                text.replace(at + 6, 1, time);
            }
            points += text;
        }
        points += "</trkseg></trk>\n";
    }
    const std::string document = Convert(Gpx(points), WithTimes(TDisplayForm::Line)).Document;
    std::size_t at = 0;
    second = 0;
    for (const TTrackRow& row : rows) {
        // The line's own coordinates, one to a line in the KML, serve as the expected content of
        // its track. The count is checked against the row first, so a line that lost or gained
        // points is caught before the two are compared.
        std::vector<std::string> expected = LinesBetween(document, "<coordinates>\r\n", "</coordinates>", at);
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(row.points)) << row.name;
        if (!row.timed) {
            // The points of an untimed track used up seconds when the input was built, so they are
            // skipped here too. Without this the times expected for the last track would be 2,000
            // seconds early.
            second += row.points;
            continue;
        }
        std::vector<std::string> expectedTimes;
        // Rewrites a triple from the line into the form the track uses:
        // "139.00000000,35.00000000,0.0" becomes "139.00000000 35.00000000 0.0" inside gx:coord,
        // with the track's own indentation in place of the line's.
        for (std::string& triple : expected) {
            std::replace(triple.begin(), triple.end(), ',', ' ');
            triple = "      <gx:coord>" + triple.substr(triple.find_first_not_of(' ')) + "</gx:coord>";
            char time[64];
            std::snprintf(time, sizeof time, "      <when>2026-04-01T%02d:%02d:%02dZ</when>", second / 3600 % 24,
                          second / 60 % 60, second % 60);
            expectedTimes.push_back(time);
            ++second;
        }
        // The search starts where the line's coordinates ended, because a track is expected after
        // its line. If this line's track were missing, the next one found would be a neighbour's
        // and the comparison would fail.
        std::size_t track = at;
        const std::vector<std::string> body = LinesBetween(document, "<gx:Track>\r\n", "</gx:Track>", track);
        std::vector<std::string> times, coords;
        for (const std::string& line : body) {
            if (line.find("<when>") != std::string::npos)
                times.push_back(line);
            else if (line.find("<gx:coord>") != std::string::npos)
                coords.push_back(line);
        }
        EXPECT_EQ(times, expectedTimes) << row.name;
        EXPECT_EQ(coords, expected) << row.name;
        // Moves on past this track, so the next row's search for coordinates cannot find anything
        // that belongs to this one.
        at = track;
    }
}

} // namespace
} // namespace wayfold
