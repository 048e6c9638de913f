/*
 * Feeds KML text and KML files to the scanner and the converter and compares the points, error
 * messages and POT files that come out. Scanner tests pass strings through Scan, most of them
 * whole and again in small pieces, so that no result depends on where the input is cut. Converter
 * tests write a .kml into a temporary directory, run ConvertKmlToPot with a scripted host and an
 * environment, then read the .pot beside it and often the directory's names too. Tests that
 * compare time stamps take their environment from test::TestEnvironment; the others use the Point
 * form, which has no stamp, or don't look at it.
 */
#include "kml2pot/kml_scanner.h"
#include "kml2pot/pot_writer.h"
#include "kml2pot/conversion_run.h"
#include "runtime/errors.h"
#include "scripted_host.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>

namespace wayfold {
namespace {

using test::ReadFile;
using test::TScriptedHost;
using test::TTempDir;
using test::WriteFile;

using TPoints = std::vector<std::tuple<double, double, double>>; // latitude, longitude, altitude

// Flattens the scanned points into tuples so that EXPECT_EQ can compare whole lists exactly. The
// order changes on the way: KML writes longitude first, so "139.1,35.2,10" is expected as {35.2,
// 139.1, 10}. A piece of 0, the default, stands for the text in one go. A ConversionError from the
// scanner passes through to the caller.
TPoints Scan(std::string_view text, std::size_t piece = 0)
{
    TPoints result;
    for (const auto& point : ScanKmlText(text, piece))
        result.emplace_back(point.Latitude, point.Longitude, point.Altitude);
    return result;
}

// Every construct may be cut anywhere by the reader's pieces: a document
// reads the same whole, followed by blanks (numbers are read a word at a
// time where the text goes on), and in pieces of any length.
void ExpectSameInPieces(const std::string& name, const std::string& text, const TPoints& points)
try {
    EXPECT_EQ(Scan(text), points) << name;
    // The added blanks also follow texts that end inside an open element or tag. Those rows must
    // still give no point, so blanks may not count as the end of an element.
    EXPECT_EQ(Scan(text + std::string(64, ' ')), points) << name << ", followed by blanks";
    // A length of 1 lets a cut fall at every position, including inside a tag name, a reference or
    // the "-->" of a comment. The longer lengths leave some of these constructs whole and split
    // others.
    for (const std::size_t piece : {1, 2, 3, 4, 5, 7, 13})
        EXPECT_EQ(Scan(text, piece), points) << name << ", in pieces of " << piece;
} catch (const ConversionError& error) {
    // The catch belongs to the function's own try block and so covers every scan above. An
    // unexpected refusal becomes a failure carrying the row's name, and the caller's loop goes on
    // with the next row instead of ending the test.
    ADD_FAILURE() << name << ": " << error.what();
}

// The rows pin three rules that are easy to break. Markup inside a value adds nothing, so "3<b/>4"
// is the one number 34. An altitude stays in force until another is given, across tuples, elements
// and gx:coord alike: "139.2,35.3" after an altitude of 10 gives 10, and with nothing before it 0.
// An element gives its points only once its end tag is read, so one cut off gives none.
TEST(KmlScanner, Documents)
{
    // The points are listed in document order and as Scan returns them, latitude first. In
    // "decimal comma is a two-value tuple", "139,1" is therefore expected as {1, 139, 0}:
    // longitude 139, latitude 1, no altitude yet.
    const struct {
        const char* name;
        std::string text;
        TPoints points;
    } cases[] = {
        {"empty", "", {}},
        {"no coordinates element", "<kml><name>139.1,35.2,10</name></kml>", {}},
        {"case of the tags", "<Coordinates>139.1,35.2,10</COORDINATES>", {{35.2, 139.1, 10}}},
        {"attributes", "<coordinates id=\"a\" b='c'>139.1,35.2,10</coordinates>", {{35.2, 139.1, 10}}},
        {"a > inside an attribute value",
         "<coordinates note=\"a>1,2,3\">139.1,35.2,10</coordinates>",
         {{35.2, 139.1, 10}}},
        {"namespace prefix", "<kml:coordinates>139.1,35.2,10</kml:coordinates>", {{35.2, 139.1, 10}}},
        {"blanks before the >", "<coordinates\r\n  >139.1,35.2,10</coordinates >", {{35.2, 139.1, 10}}},
        {"end tag with a blank closes",
         "<coordinates>139.1,35.2,10</coordinates ><name>139.3,35.4,30</name>",
         {{35.2, 139.1, 10}}},
        {"space after < is no element", "< coordinates>139.1,35.2,10</coordinates>", {}},
        {"empty element", "<coordinates/>139.1,35.2,10</coordinates><coordinates />1,2,3", {}},
        {"other elements' names", "<coordinatesX>1,2,3</coordinatesX><xcoordinates>4,5,6</xcoordinates>", {}},
        {"two elements",
         "<coordinates>139.1,35.2,10</coordinates><x/><coordinates>139.3,35.4,30</coordinates>",
         {{35.2, 139.1, 10}, {35.4, 139.3, 30}}},
        {"short tuples", "<coordinates>0,0,0 1,2 0,0,3</coordinates>", {{0, 0, 0}, {2, 1, 0}, {0, 0, 3}}},
        {"cr lf line ends", "<coordinates>\r\n1,2,3\r\n</coordinates>", {{2, 1, 3}}},
        {"cr alone separates",
         "<coordinates>139.1,35.2,10\r139.3,35.4,30\r</coordinates>",
         {{35.2, 139.1, 10}, {35.4, 139.3, 30}}},
        {"tabs and line feeds separate",
         "<coordinates>139.1,35.2,10\t139.3,35.4,30\n139.5,35.6,50</coordinates>",
         {{35.2, 139.1, 10}, {35.4, 139.3, 30}, {35.6, 139.5, 50}}},
        {"two-value tuple keeps the altitude",
         "<coordinates>\r\n  139.1,35.2,10\r\n  139.2,35.3\r\n</coordinates>",
         {{35.2, 139.1, 10}, {35.3, 139.2, 10}}},
        {"two-value tuple first gets altitude 0", "<coordinates>139.2,35.3</coordinates>", {{35.3, 139.2, 0}}},
        {"holders carry over between elements",
         "<coordinates>139.1,35.2,10</coordinates><coordinates>139.2,35.3</coordinates>",
         {{35.2, 139.1, 10}, {35.3, 139.2, 10}}},
        {"lone value gives none",
         "<coordinates>139.1,35.2,10 170.1435558771009 139.3,35.4</coordinates>",
         {{35.2, 139.1, 10}, {35.4, 139.3, 10}}},
        {"lone word gives none", "<coordinates>east 1,2,3 ,</coordinates>", {{2, 1, 3}}},
        {"fourth value ignored", "<coordinates>139.1,35.2,10,x 1,2,3,,</coordinates>", {{35.2, 139.1, 10}, {2, 1, 3}}},
        {"blanks beside commas belong to the tuple",
         "<coordinates>139.1, 35.2, 10 139.3 ,35.4 139.5\t,\r\n 35.6 , 50</coordinates>",
         {{35.2, 139.1, 10}, {35.4, 139.3, 10}, {35.6, 139.5, 50}}},
        {"trailing comma",
         "<coordinates>151.19, -33.86,</coordinates><coordinates>1.5,2.5,3.5,\r\n</coordinates>",
         {{-33.86, 151.19, 0}, {2.5, 1.5, 3.5}}},
        {"trailing comma of a lone value", "<coordinates>1, </coordinates>", {}},
        {"white space after a comma goes on with the tuple",
         "<coordinates>1,\r\n2, 3,\r\n4,5</coordinates>",
         {{2, 1, 3}}},
        {"comment between tuples",
         "<coordinates>139.1,35.2,10 <!-- bat: 89% --> 139.3,35.4,30<!-- > -->\r\n</coordinates>",
         {{35.2, 139.1, 10}, {35.4, 139.3, 30}}},
        {"markup inside a tuple adds nothing",
         "<coordinates>139.<!-- x -->1,35<b/>.2,<?pi ?>10</coordinates>",
         {{35.2, 139.1, 10}}},
        {"markup after the altitude",
         "<coordinates>1,2,3<b/>4 5,6,7<!-- -->,8 9,10,11</coordinates>",
         {{2, 1, 34}, {6, 5, 7}, {10, 9, 11}}},
        {"coordinates in a comment",
         "<!-- <Placemark><coordinates>1,2,3</coordinates></Placemark> --><coordinates>4,5,6</coordinates>"
         "<!--- <coordinates>7,8,9</coordinates> --->",
         {{5, 4, 6}}},
        {"a comment's end is no tag end",
         "<coordinates>1,2,3 <!-- <coordinates> -- --> 4,5,6</coordinates>",
         {{2, 1, 3}, {5, 4, 6}}},
        {"processing instructions and the declaration",
         "<?xml version=\"1.0\"?><?pi <coordinates>1,2,3</coordinates> ?><coordinates>4,5,6</coordinates>",
         {{5, 4, 6}}},
        {"doctype with an internal subset",
         "<!DOCTYPE kml [ <!ENTITY e \"<coordinates>1,2,3</coordinates>\"> <!-- ]> <coordinates>4,5,6 --> ]>"
         "<kml><coordinates>7,8,9</coordinates></kml>",
         {{8, 7, 9}}},
        {"cdata",
         "<coordinates><![CDATA[139.1,35.2,10 139.3,]]>35.4</coordinates>",
         {{35.2, 139.1, 10}, {35.4, 139.3, 10}}},
        {"cdata holding markup", "<name><![CDATA[<coordinates>1,2,3</coordinates>]]></name>", {}},
        {"cdata ended by a run of ]", "<coordinates><![CDATA[1,2,3 ]]]><![CDATA[]]]]></coordinates>", {{2, 1, 3}}},
        {"references and entities",
         "<coordinates>139.1&#44;35.2&#x2C;10&#32;139.3&#x2c;&#x33;5.4 &amp;</coordinates>",
         {{35.2, 139.1, 10}, {35.4, 139.3, 10}}},
        {"cut off before the end tag",
         "<coordinates>1,2,3</coordinates><coordinates>139.1,35.2,10 139.3,35.4,30</coordinat",
         {{2, 1, 3}}},
        {"signs and bare points", "<coordinates>-1.5,+2.,.25</coordinates>", {{2, -1.5, 0.25}}},
        {"decimal comma is a two-value tuple", "<coordinates>139,1 </coordinates>", {{1, 139, 0}}},
        {"long digit runs and an exponent",
         "<coordinates>12345678.5,1.123456789,3e1</coordinates>",
         {{1.123456789, 12345678.5, 30}}},
        // A gx:Track's positions, each a gx:coord of blank-separated values;
        // its times are passed over.
        {"gx:Track",
         "<gx:Track><when>2024-05-01T00:00:00Z</when><when>2024-05-01T00:00:05Z</when>\n"
         "<gx:coord>139.1 35.2 10</gx:coord>\n<gx:coord>\t-0.5  51.25 -3.5 \r\n</gx:coord></gx:Track>",
         {{35.2, 139.1, 10}, {51.25, -0.5, -3.5}}},
        {"KML 2.3 Track",
         "<Track><when>2024-05-01T00:00:00Z</when><coord>139.1 35.2 10</coord></Track>",
         {{35.2, 139.1, 10}}},
        {"coord under another prefix",
         "<ext:Track><ext:coord>139.1 35.2 10 7</ext:coord></ext:Track>",
         {{35.2, 139.1, 10}}},
        {"coord with markup and references",
         "<gx:coord><!-- fix -->139.1&#32;35<![CDATA[.2 1]]>0</gx:coord>",
         {{35.2, 139.1, 10}}},
        {"gx:coord among coordinates, in document order",
         "<coordinates>139.1,35.2,10</coordinates><gx:coord>139.3 35.4 30</gx:coord>"
         "<coordinates>139.5,35.6,50</coordinates>",
         {{35.2, 139.1, 10}, {35.4, 139.3, 30}, {35.6, 139.5, 50}}},
        {"gx:coord of two values keeps the altitude",
         "<gx:coord>1 2 3</gx:coord><gx:coord>4 5</gx:coord>",
         {{2, 1, 3}, {5, 4, 3}}},
        {"gx:coord of one value or none gives no point", "<gx:coord>139.1</gx:coord><gx:coord> </gx:coord>", {}},
        {"gx:coord cut off by the end of the text gives no point", "<gx:coord>139.1 35.2 10", {}},
        // Once the text after a line break decided between a point and an error.
        {"gx:coord cut off inside a tag", "<gx:coord>a\n><", {}},
        {"other gx elements are no position", "<gx:angles>139.1 35.2 10</gx:angles>", {}},
    };
    // Each row is scanned nine times: whole, followed by blanks, and in seven piece lengths.
    for (const auto& row : cases)
        ExpectSameInPieces(row.name, row.text, row.points);
}

// Documents as other programs and people write them (tests/fixtures/kml;
// the peers test holds them against GDAL's reading).
TEST(KmlScanner, DocumentsAsOthersWriteThem)
{
    const struct {
        const char* file;
        TPoints points;
    } cases[] = {
        // Once 30 records: every comment wrote the element's tuples so far again.
        {"vario-flight.kml",
         {{46.612, 7.981, 1512},
          {46.61215, 7.9813, 1518},
          {46.61231, 7.98162, 1525},
          {46.61244, 7.98197, 1531},
          {46.6126, 7.98233, 1540},
          {46.61277, 7.9827, 1547},
          {46.6129, 7.98305, 1551},
          {46.61302, 7.98341, 1556},
          {46.61318, 7.98378, 1560},
          {46.61331, 7.9841, 1566},
          {46.61347, 7.98445, 1571},
          {46.61361, 7.9848, 1575}}},
        {"commented-out.kml", {{50, 15, 0}, {5, 20, 0}}},
        {"blank-after-comma.kml",
         {{35.68405, 139.77388, 0},
          {35.67681, 139.78812, 0},
          {-33.8523, 151.2108, 0},
          {35.2, 139.1, 10},
          {35.3, 139.2, 12}}},
        {"short-tuples.kml", {{2, 1, 0}, {0, 0, 3}, {0, 0, 0}}},
        {"lone-value.kml", {{-22.9519, -43.2104, 0}, {-22.9527, -43.2096, 0}}},
        {"prefixed.kml", {{35.6586, 139.74543, 12.3}, {34.69374, 135.50023, 5}}},
        {"attributed.kml", {{35.6586, 139.74543, 12.3}, {34.69374, 135.50023, 5}, {33.58972, 130.40172, 2}}},
        {"kml23-track.kml", {{52.52001, 13.40495, 34.5}, {52.52013, 13.40512, 34.9}, {52.52024, 13.4053, 35.2}}},
        {"other-gx-prefix.kml", {{37.37164, -122.20706, 156}, {37.37172, -122.20697, 156.5}}},
        {"cdata.kml", {{48.85826, 2.29448, 300}, {48.8587, 2.2952, 310}}},
        {"cr-line-ends.kml", {{51.50731, -0.12755, 20}, {51.5075, -0.127, 21}, {51.50772, -0.1265, 22}}},
    };
    // The fixtures are read as raw bytes into one string, so this goes through the text scanner
    // and the same nine scans as the rows above, not through the file reader that FileAndTextAgree
    // uses.
    for (const auto& row : cases)
        ExpectSameInPieces(row.file, ReadFile(test::FixturePath(std::string("kml/") + row.file)), row.points);
}

// A closed element with a field that is no number throws, and the message quotes the field as the
// scanner holds it. The first refused field in document order is the one named: "1,2,3 1,2,x
// 1,y,3" reports 'x', not 'y'.
TEST(KmlScanner, RefusedFields)
{
    // The ideographic space row splits its literals before the "3" because a hex escape takes in
    // every hex digit that follows: "\x80" written directly before "3" would be read as one
    // escape, \x803.
    const struct {
        const char* name;
        const char* text;
        const char* message;
    } cases[] = {
        {"empty field", "<coordinates>139.1,,10</coordinates>", "'' は浮動小数点数ではありません"},
        {"empty first field", "<coordinates>,139.1,35.2</coordinates>", "'' は浮動小数点数ではありません"},
        {"letters", "<coordinates>east,35.2,10</coordinates>", "'east' は浮動小数点数ではありません"},
        {"first refused tuple of the element", "<coordinates>1,2,3 1,2,x 1,y,3</coordinates>",
         "'x' は浮動小数点数ではありません"},
        {"ideographic space is no white space",
         "<coordinates>1,2\xE3\x80\x80"
         "3</coordinates>",
         "'2\xE3\x80\x80"
         "3' は浮動小数点数ではありません"},
        {"unknown entity stays as written", "<coordinates>139.1,35.2,&deg;</coordinates>",
         "'&deg;' は浮動小数点数ではありません"},
        {"coord value", "<gx:coord>139.1 north</gx:coord>", "'north' は浮動小数点数ではありません"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The message has to be the same however the field was cut, so a field such as 'east' must
        // be put together again before it is quoted. The points are dropped, as only the exception
        // matters here.
        for (const std::size_t piece : {0, 1, 3})
            test::ExpectErrorMessage<ConversionError>([&] { Scan(row.text, piece); }, row.message);
    }
}

// The notation is degrees, minutes, seconds and tenths of a second, each followed by an
// apostrophe. For 35.6586, 0.6586 * 60 is 39.516 minutes and 0.516 * 60 is 30.96 seconds, which
// rounds to 31.0: 35'39'31'0'. Minutes and seconds have two digits, degrees are not padded, and
// the sign stays even with zero degrees, as in -0'30'00'0'.
TEST(PotAngle, Notation)
{
    // Rounding does not carry into the minutes, and two rows hold this on purpose. The double
    // nearest 35.3 lies just below it, so the minutes are cut to 17 and the remaining 59.999...
    // seconds round to 60.0, giving 35'17'60'0' rather than 35'18'00'0'. 139.7 behaves the same
    // way.
    const struct {
        double degrees;
        const char* text;
    } cases[] = {
        {35.6586, "35'39'31'0'"},  {139.74543, "139'44'43'5'"}, {139.76713, "139'46'01'7'"},
        {35.68125, "35'40'52'5'"}, {140.08447, "140'05'04'1'"}, {35.5, "35'30'00'0'"},
        {35, "35'00'00'0'"},       {35.3, "35'17'60'0'"},       {139.7, "139'41'60'0'"},
        {0, "0'00'00'0'"},         {-35.51, "-35'30'36'0'"},    {-139.74543, "-139'44'43'5'"},
        {-0.5, "-0'30'00'0'"},     {5.25, "5'15'00'0'"},        {1000.5, "1000'30'00'0'"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(FormatPotAngle(row.degrees), row.text) << row.degrees;
}

// The record number is kept as text and counted on digit by digit; a
// rollback goes back to a copy.
TEST(PotRecords, NumbersCountOnAcrossEveryCarry)
{
    // Write fills the buffer and returns the number of characters. The string is built from that
    // length, so the buffer needs no terminating zero and no room for one.
    auto text = [](const TCountText& count) {
        char out[TCountText::kMaxLength];
        return std::string(out, count.Write(out));
    };
    TCountText count;
    EXPECT_EQ(text(count), "0");
    TCountText committed;
    // Going to 120000 passes every growth in length from 9 to 10 up to 99999 to 100000. The ASSERT
    // stops at the first wrong number, as each later one would be wrong as well.
    for (long long n = 1; n <= 120000; ++n) {
        count.Increment();
        ASSERT_EQ(text(count), std::to_string(n));
        // The copy is taken at 99 so that the first step after going back to it must carry through
        // both digits and grow to 100. Meanwhile the original counts on to 120000, which must
        // leave the copy's digits alone.
        if (n == 99)
            committed = count;
    }
    count = committed; // a rollback
    count.Increment();
    EXPECT_EQ(text(count), "100");
}

// Checks the shape only, two digits between colons, not the range of hours or minutes. The size is
// tested first, and && then keeps the indexes below 8 from being read in a shorter text.
bool IsClock(std::string_view text)
{
    auto digits = [&](std::size_t at) {
        // The cast is needed because std::isdigit is undefined for negative values other than EOF,
        // which a byte above 0x7F gives where char is signed.
        return std::isdigit(static_cast<unsigned char>(text[at]))
            && std::isdigit(static_cast<unsigned char>(text[at + 1]));
    };
    return text.size() == 8 && digits(0) && text[2] == ':' && digits(3) && text[5] == ':' && digits(6);
}

// Every record's time stamp replaced by "hh:mm:ss"; fails on a record without one.
std::string WithoutTimes(const std::string& pot)
{
    // The text must end each line, the last one included, with CR LF, because every step goes on
    // at lineEnd + 2. Lines that don't start with "ORD=", such as the DAT header, are copied
    // unchanged.
    std::string result;
    std::size_t lineStart = 0;
    while (lineStart < pot.size()) {
        const std::size_t lineEnd = pot.find("\r\n", lineStart);
        std::string line = pot.substr(lineStart, lineEnd - lineStart);
        if (line.starts_with("ORD=")) {
            const std::size_t stamp = line.rfind("/adr=1/ptime=");
            EXPECT_NE(stamp, std::string::npos) << line;
            // The expectation above doesn't stop the function, so this test keeps npos out of the
            // arithmetic below. The 13 is the length of "/adr=1/ptime=": everything up to and
            // including the "=" is kept, and the clock after it is replaced.
            if (stamp != std::string::npos) {
                EXPECT_TRUE(IsClock(line.substr(stamp + 13))) << line;
                line = line.substr(0, stamp + 13) + "hh:mm:ss";
            }
        }
        result += line + "\r\n";
        lineStart = lineEnd + 2;
    }
    return result;
}

TEST(KmlToPot, RealDocumentInBothForms)
{
    const std::string kml = ReadFile(test::CorpusPath("libkml__kml_outline_space.kml"));
    for (const int style : {0, 1}) {
        // Each form gets its own directory. In a shared one the second run would find the first
        // run's outline.pot, and the converter asks the host before it replaces a file.
        TTempDir dir;
        WriteFile(dir / "outline.kml", kml);
        TScriptedHost host;
        TConversionOptions options;
        options.Form = style == 0 ? TDisplayForm::Line : TDisplayForm::Point;
        EXPECT_EQ(ConvertKmlToPot((dir / "outline.kml").string(), options, host, TEnvironment()),
                  TConversionOutcome::Converted);
        EXPECT_TRUE(host.Shown.empty());
        const std::string pot = ReadFile(dir / "outline.pot");
        // Only the Line form's records carry a time, and this environment has the real clock. The
        // times are therefore checked for their shape and blanked before the golden file is
        // compared, while the Point form can be compared as it is.
        if (style == 0) {
            // Each record has the wall-clock time of its writing.
            test::ExpectMatchesGolden(WithoutTimes(pot), "outline-line.pot");
        } else {
            test::ExpectMatchesGolden(pot, "outline-point.pot");
        }
    }
}

TEST(KmlToPot, TimeStampUsesTheTimeSeparator)
{
    TTempDir dir;
    WriteFile(dir / "a.kml", "<coordinates>139.74543,35.6586,12.3</coordinates>");
    TScriptedHost host;
    TEnvironment environment = test::TestEnvironment();
    // Only the separator differs from the test environment, so the stamp is expected as 14.03.27
    // instead of with colons. The whole file is compared, which also holds the header, the CR LF
    // ends and the altitude's two decimals: 12.3 is written as 12.30.
    environment.Locale.TimeSeparator = '.';
    ConvertKmlToPot((dir / "a.kml").string(), TConversionOptions{}, host, environment);
    EXPECT_EQ(ReadFile(dir / "a.pot"),
              "DAT=WGS84/WGS84/0.000/0.00000000/0/0/0\r\n"
              "ORD=POI/tex=1/ido=35'39'31'0'/kei=139'44'43'5'/alt=12.30/adr=1/ptime=14.03.27\r\n");
}

// Under a UTF-8 locale each byte of a Shift-JIS name counted as a character:
// "東京駅" made a six-character token, refused as no number.
TEST(KmlToPot, ShiftJisDocumentUnderAUtf8Locale)
{
    const TCodePage cp932 = TCodePage::Named("CP932");
    const std::string kml = cp932.Encode("<coordinates>東京駅 139.74543,35.6586,12.3</coordinates>\r\n");
    TEnvironment shiftJisLocale = test::TestEnvironment();
    ChooseFileCodePages(shiftJisLocale, cp932);
    TEnvironment utf8Locale = test::TestEnvironment();
    // Here CP932 is set only as the fallback. The name's first byte, 0x93, cannot start a UTF-8
    // character, so the document is no valid UTF-8 and is read in the fallback. The word then
    // stands alone without a comma and gives no point.
    utf8Locale.FallbackCodePage = cp932;
    std::string pots[2];
    for (int i = 0; i < 2; ++i) {
        TTempDir dir;
        WriteFile(dir / "a.kml", kml);
        TScriptedHost host;
        EXPECT_EQ(
            ConvertKmlToPot((dir / "a.kml").string(), TConversionOptions{}, host, i == 0 ? utf8Locale : shiftJisLocale),
            TConversionOutcome::Converted);
        pots[i] = ReadFile(dir / "a.pot");
    }
    // The records have time stamps, so this equality also needs both environments to give the same
    // clock reading; both come from TestEnvironment. The next check makes sure that the two files
    // agree on the right longitude and not on a shared mistake.
    EXPECT_EQ(pots[0], pots[1]);
    EXPECT_NE(pots[0].find("/kei=139'44'43'5'/"), std::string::npos) << pots[0];
}

// A document is read in one code page, as a track log is: UTF-8 when it is
// valid UTF-8 throughout, else the fallback, even for its lines that are
// valid UTF-8 by chance ("ﾃｩ" in CP932 reads as "é"). The first reading's
// output, made before a later line showed the code page, leaves nothing.
TEST(KmlToPot, ALaterLineDecidesTheCodePageOfTheWholeDocument)
{
    TEnvironment environment = test::TestEnvironment();
    ChooseFileCodePages(environment, TCodePage::Named("UTF-8"));
    const std::string shiftJisName = "<name>\x93\x8C\x8B\x9E</name>\r\n"; // 東京

    TTempDir dir;
    // The first line is valid UTF-8 and the coordinates are plain ASCII; the last line alone shows
    // that the document isn't UTF-8. A record may thus have been made before the reading starts
    // again, and the list of names below shows that no unfinished file stays behind.
    WriteFile(dir / "a.kml",
              "<name>\xC3\xA9</name>\r\n<coordinates>139.74543,35.6586,12.3</coordinates>\r\n" + shiftJisName);
    TScriptedHost host;
    EXPECT_EQ(ConvertKmlToPot(test::Utf8(dir / "a.kml"), TConversionOptions{}, host, environment),
              TConversionOutcome::Converted);
    EXPECT_NE(ReadFile(dir / "a.pot").find("/kei=139'44'43'5'/"), std::string::npos);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.kml", "a.pot"}));

    // The refused field comes before the line that decides the code page. Read as UTF-8 it would
    // be quoted as '1é'; the message must have '1ﾃｩ', so an error met in the first reading may not
    // be reported before the code page is settled.
    WriteFile(dir / "b.kml", "<coordinates>139.1,35.2,1\xC3\xA9</coordinates>\r\n" + shiftJisName);
    test::ExpectErrorMessage<ConversionError>(
        [&] { ConvertKmlToPot(test::Utf8(dir / "b.kml"), TConversionOptions{}, host, environment); },
        "'1ﾃｩ' は浮動小数点数ではありません");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.kml", "a.pot", "b.kml"}));
}

// A KML document in UTF-16 (as some Windows tools save it) gave a POT of the
// header alone: its coordinates are read as its UTF-8 twin's are.
TEST(KmlToPot, AUtf16DocumentIsReadAsItsText)
{
    const std::string utf8 =
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<kml><Placemark><name>東京</name><Point>"
        "<coordinates>139.74543,35.6586,12.3</coordinates></Point></Placemark></kml>\r\n";
    // The byte order mark FF FE announces little-endian units, which is why the loop below writes
    // the low byte first.
    std::string utf16 = "\xFF\xFE";
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        // A small UTF-8 decoder for this text alone. The lead byte gives the length, and 0x7F >>
        // length masks its payload: 0x1F for two bytes, 0x0F for three. E6 9D B1 (東) gives 6, then
        // 0x19D, then 0x6771, written as 71 67. Four-byte characters are not handled and would
        // need surrogate pairs, so keep them out of the text above.
        const int length = lead < 0x80 ? 1 : lead >= 0xE0 ? 3 : 2;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            c = c << 6 | (static_cast<unsigned char>(utf8[at + k]) & 0x3F);
        at += length;
        utf16 += static_cast<char>(c & 0xFF);
        utf16 += static_cast<char>(c >> 8);
    }
    TTempDir dir;
    WriteFile(dir / "twin.kml", utf8);
    WriteFile(dir / "wide.kml", utf16);
    TScriptedHost host;
    // The twin declares UTF-16 although its bytes are UTF-8, and it must convert all the same: the
    // bytes decide the decoding, not the declaration.
    for (const char* name : {"twin.kml", "wide.kml"})
        EXPECT_EQ(ConvertKmlToPot(test::Utf8(dir / name), TConversionOptions{false, TDisplayForm::Point, true}, host,
                                  test::TestEnvironment()),
                  TConversionOutcome::Converted);
    EXPECT_EQ(ReadFile(dir / "wide.pot"), ReadFile(dir / "twin.pot"));
    EXPECT_NE(ReadFile(dir / "wide.pot").find("/kei=139'44'43'5'/"), std::string::npos);
}

// A comment in the coordinates of a UTF-16 document made the element be read
// again by a reader without the decoding, at an offset of the decoded text:
// with a declaration the batch ended with a standard-library message,
// without one a record was missing. It reads as its UTF-8 twin.
TEST(KmlToPot, AUtf16DocumentWithACommentInItsCoordinates)
{
    const std::string body =
        "<kml><Placemark><LineString><coordinates>139.1,35.2,10 <!-- bat: 89% --> "
        "139.3,35.4,30 139.5,35.6,50</coordinates></LineString></Placemark></kml>\r\n";
    auto wide = [](const std::string& ascii) {
        std::string utf16 = "\xFF\xFE";
        // The braces build a string of two characters, the zero byte included. Appending a C
        // string would stop at that zero and lose the high bytes. This widening is right only for
        // ASCII, which is all that the body holds.
        for (const char c : ascii)
            utf16 += std::string{c, '\0'};
        return utf16;
    };
    TTempDir dir;
    WriteFile(dir / "twin.kml", body);
    WriteFile(dir / "declared.kml", wide("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n" + body));
    WriteFile(dir / "undeclared.kml", wide(body));
    TScriptedHost host;
    for (const char* name : {"twin.kml", "declared.kml", "undeclared.kml"})
        EXPECT_EQ(
            ConvertKmlToPot(test::Utf8(dir / name), {false, TDisplayForm::Point, true}, host, test::TestEnvironment()),
            TConversionOutcome::Converted)
            << name;
    const std::string twin = ReadFile(dir / "twin.pot");
    // One header line and one record for each of the three tuples. Counting first keeps the
    // comparisons below from passing on files that all lack the same record.
    EXPECT_EQ(std::count(twin.begin(), twin.end(), '\n'), 1 + 3);
    EXPECT_EQ(ReadFile(dir / "declared.pot"), twin);
    EXPECT_EQ(ReadFile(dir / "undeclared.pot"), twin);
}

// A document without a position used to replace the earlier POT with a
// header line alone, and say it had converted.
TEST(KmlToPot, NoPositionWritesNothingAndKeepsTheEarlierPot)
{
    // Three ways to have no position: no position element at all, an element that the end of the
    // text cuts off, and a track with times only. The second has complete tuples, but without the
    // end tag they don't count.
    for (const char* document : {"<kml><Placemark><name>x</name></Placemark></kml>",
                                 "<coordinates>139.1,35.2,10 139.3,35.4,30", // cut off before any split
                                 "<gx:Track><when>2024-05-01T00:00:00Z</when></gx:Track>"}) {
        TTempDir dir;
        WriteFile(dir / "a.kml", document);
        WriteFile(dir / "a.pot", "earlier");
        TScriptedHost host;
        EXPECT_EQ(ConvertKmlToPot((dir / "a.kml").string(), TConversionOptions{}, host, TEnvironment()),
                  TConversionOutcome::NoData)
            << document;
        EXPECT_EQ(ReadFile(dir / "a.pot"), "earlier") << document;
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.kml", "a.pot"})) << document;
    }
}

TEST(KmlToPot, DeclinedPromptLeavesTheOldFile)
{
    TTempDir dir;
    WriteFile(dir / "a.kml", "<coordinates>139.1,35.2,10</coordinates>");
    WriteFile(dir / "a.pot", "old waypoints\r\n");
    TScriptedHost host;
    host.Answers = {false};
    EXPECT_EQ(ConvertKmlToPot((dir / "a.kml").string(), TConversionOptions{}, host, TEnvironment()),
              TConversionOutcome::Declined);
    // An ASSERT, since the lines below index the first message and must not run when none was
    // shown.
    ASSERT_EQ(host.Shown.size(), 1u);
    EXPECT_EQ(host.Shown[0].Caption, "Look");
    EXPECT_EQ(host.Shown[0].Text, "出力ファイル: a.pot がすでに存在します.\u3000上書きしますか？");
    EXPECT_EQ(ReadFile(dir / "a.pot"), "old waypoints\r\n");
}

TEST(KmlToPot, ScanErrorCreatesNoFile)
{
    TTempDir dir;
    // The first tuple is good and the second has an empty field, so the error comes after a point
    // was already found. The same text is run without an earlier POT (a) and with one (b); the
    // names and the contents below must then be just as they were before.
    WriteFile(dir / "a.kml", "<coordinates>139.1,35.2,10 139.3,,30</coordinates>");
    WriteFile(dir / "b.kml", "<coordinates>139.1,35.2,10 139.3,,30</coordinates>");
    WriteFile(dir / "b.pot", "old");
    TScriptedHost host;
    EXPECT_THROW(ConvertKmlToPot((dir / "a.kml").string(), TConversionOptions{}, host, TEnvironment()),
                 ConversionError);
    EXPECT_THROW(ConvertKmlToPot((dir / "b.kml").string(), TConversionOptions{}, host, TEnvironment()),
                 ConversionError);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.kml", "b.kml", "b.pot"}));
    EXPECT_EQ(ReadFile(dir / "b.pot"), "old");
}

TEST(KmlToPot, ScanErrorOutranksAnUnwritableOutput)
{
    TTempDir dir;
    WriteFile(dir / "a.kml", "<coordinates>139.1,35.2,east</coordinates>");
    WriteFile(dir / "a.pot", "old");
    // The default option of permissions replaces all the bits, so the file becomes read-only for
    // its owner. a.kml now has two reasons to fail, and the one found in the document must be
    // reported.
    std::filesystem::permissions(dir / "a.pot", std::filesystem::perms::owner_read);
    TScriptedHost host;
    EXPECT_THROW(ConvertKmlToPot((dir / "a.kml").string(), TConversionOptions{}, host, TEnvironment()),
                 ConversionError);
    WriteFile(dir / "b.kml", "<coordinates>139.1,35.2,10</coordinates>");
    // The copy takes over the read-only permission. With a sound document the same kind of output
    // has to raise InOutError, which shows that the output really was unwritable in the first half
    // too.
    std::filesystem::copy_file(dir / "a.pot", dir / "b.pot");
    EXPECT_THROW(ConvertKmlToPot((dir / "b.kml").string(), TConversionOptions{}, host, TEnvironment()), InOutError);
    EXPECT_EQ(ReadFile(dir / "a.pot"), "old");
    EXPECT_EQ(ReadFile(dir / "b.pot"), "old");
}

// A field that markup keeps from ending ("1<b/>1<b/>…", a million tags in
// one element) was held whole however long it grew.
TEST(KmlScanner, AFieldLongerThanAnyNumberIsRefusedNotHeld)
{
    // The tags add nothing to the value, so the 70,000 digits form a single latitude field. The
    // message quotes its first 64 characters and an ellipsis.
    std::string document = "<coordinates>139.1,";
    for (int i = 0; i < 70000; ++i)
        document += "1<b/>";
    document += ",10</coordinates>";
    test::ExpectErrorMessage<ConversionError>([&] { Scan(document); },
                                              "'" + std::string(64, '1') + "…' は浮動小数点数ではありません");
    // Putting latitude and altitude in front turns the same digits into a fourth field. Fields
    // after the third are ignored, so neither the length nor the ",10" behind it matters and the
    // point is complete.
    document.replace(document.find("139.1,"), 6, "139.1,35.2,10,"); // the fourth field is never read
    EXPECT_EQ(Scan(document), (TPoints{{35.2, 139.1, 10}}));
}

// A refused tuple is reported only when its element closes. The second element never does, so
// "east,north,up" raises nothing and the first element's point is still given.
TEST(KmlScanner, BadTupleCutOffByTheEndOfTheFileIsNeverRaised)
{
    EXPECT_EQ(Scan("<coordinates>139.1,35.2,10</coordinates><coordinates>east,north,up 1,2,3"),
              (TPoints{{35.2, 139.1, 10}}));
}

// A comment spanning lines, read from a file line by line, gives what the
// text gives whole: each tuple once.
TEST(KmlScanner, FileAndTextAgree)
{
    // Traced through: the comment gives nothing, "139.3,35.4" takes over the altitude 10, the lone
    // "139.55" gives no point, and "<x>" neither closes the second element nor repeats its first
    // tuple. That leaves the four points listed at the end.
    const std::string document =
        "<kml>\r\n<coordinates>\r\n  139.1,35.2,10\r\n  <!-- a comment\r\n spanning lines -->\r\n"
        "  139.3,35.4\r\n  139.55</coordinates>\r\n<coordinates>1,2,30 <x>4,5,60</coordinates>";
    TTempDir dir;
    WriteFile(dir / "a.kml", document);
    TPoints file;
    for (const auto& p : ScanKmlCoordinates((dir / "a.kml").string(), TCodePage::Named("UTF-8")))
        file.emplace_back(p.Latitude, p.Longitude, p.Altitude);
    // Agreement alone could hide a mistake that both readers share, so the next line also compares
    // with the points written out.
    EXPECT_EQ(file, Scan(document));
    EXPECT_EQ(file, (TPoints{{35.2, 139.1, 10}, {35.4, 139.3, 10}, {2, 1, 30}, {5, 4, 60}}));
}

// A path saved on one line (3 MB: read in pieces, never whole) gives the POT
// of the same path with a tuple a line, in both forms (the clock fixed), a
// comment inside the element included.
TEST(KmlToPot, APathOnOneLineAsWithATupleALine)
{
    std::string tuples[2];
    for (int i = 0; i < 80000; ++i) {
        // Every longitude is different, so a tuple lost, doubled or swapped changes the POT. The
        // numbers added to keep eight digits up to the last i, which keeps the decimals free of
        // padding: i = 5 gives 139.10000005,35.20000035,5.5.
        const std::string tuple = "139." + std::to_string(10000000 + i) + ",35." + std::to_string(20000000 + 7 * i)
            + "," + std::to_string(i % 3000) + ".5";
        tuples[0] += tuple + " ";
        tuples[1] += "        " + tuple + "\r\n";
        // The comment stands after 60,001 of the 80,000 tuples, far into the long line, so reading
        // must go on correctly after markup that many pieces precede.
        if (i == 60000) {
            tuples[0] += "<!-- a comment --> ";
            tuples[1] += "<!-- a comment -->\r\n";
        }
    }
    TEnvironment environment = test::TestEnvironment();
    for (const TDisplayForm form : {TDisplayForm::Line, TDisplayForm::Point}) {
        std::string pots[2];
        for (int layout = 0; layout < 2; ++layout) {
            TTempDir dir;
            WriteFile(dir / "path.kml",
                      "<kml><Placemark><LineString><coordinates>" + tuples[layout]
                          + "</coordinates></LineString></Placemark></kml>\r\n");
            TScriptedHost host;
            ASSERT_EQ(ConvertKmlToPot((dir / "path.kml").string(), {false, form, true}, host, environment),
                      TConversionOutcome::Converted);
            pots[layout] = ReadFile(dir / "path.pot");
        }
        // The sizes are compared on their own because they are short to print. The texts go
        // through EXPECT_TRUE, as a failing EXPECT_EQ would print both files, which are megabytes
        // long.
        EXPECT_EQ(pots[0].size(), pots[1].size());
        EXPECT_TRUE(pots[0] == pots[1]);
        EXPECT_EQ(std::count(pots[0].begin(), pots[0].end(), '\n'), 1 + 80000); // the header, then each tuple once
    }
}

TEST(KmlToPot, LongElementCutOffByTheEndOfTheFileGivesNoRecord)
{
    std::string document = "<coordinates>139.0,35.0,1</coordinates>\r\n<coordinates>\r\n";
    // About 1.75 MB of good tuples follow in an element that never closes. Whatever was prepared
    // for them must be taken back, leaving the record of the closed first element as the only one
    // in the POT.
    for (int i = 0; i < 50000; ++i)
        document += "  139.12345678,35.12345678,1234.5\r\n";
    TTempDir dir;
    WriteFile(dir / "cut.kml", document);
    TScriptedHost host;
    ConvertKmlToPot((dir / "cut.kml").string(), {false, TDisplayForm::Point, true}, host, TEnvironment());
    EXPECT_EQ(ReadFile(dir / "cut.pot"),
              "DAT=WGS84/WGS84/0.000/0.00000000/0/0/0\r\n"
              "ORD=POI/tex=1/ido=35'00'00'0'/kei=139'00'00'0'/alt=1.00\r\n");
}

// Every ">" inside one element gave every tuple since it opened once more:
// 20,000 tags in one element wrote 200 million records. Each tuple is one
// record; and a stop asked while the element is read ends the conversion,
// leaving nothing.
TEST(KmlToPot, TagsInsideAnElementGiveEachTupleOnce)
{
    std::string document = "<kml><coordinates>";
    for (int i = 0; i < 20000; ++i)
        document += "139.1,35.2,10 <b/>";
    document += "</coordinates></kml>\r\n";
    TTempDir dir;
    WriteFile(dir / "tags.kml", document);
    TScriptedHost host;
    ASSERT_EQ(ConvertKmlToPot((dir / "tags.kml").string(), TConversionOptions{}, host, test::TestEnvironment()),
              TConversionOutcome::Converted);
    const std::string pot = ReadFile(dir / "tags.pot");
    EXPECT_EQ(std::count(pot.begin(), pot.end(), '\n'), 1 + 20000);
    // The second run must find no earlier output, and the list of names at the end may then hold
    // the document alone.
    std::filesystem::remove(dir / "tags.pot");

    struct TStoppingHost : TScriptedHost {
        mutable int asked = 0;
        // Answers None three times and Now from the fourth call on, so the conversion gets under
        // way before it is stopped. The counter is mutable because the method it overrides is
        // const.
        TStopLevel StopLevel() const override { return ++asked > 3 ? TStopLevel::Now : TStopLevel::None; }
    } stopping;
    TEnvironment environment = test::TestEnvironment();
    // The document has some 360,000 bytes, about 88 blocks of this size, nearly all inside one
    // element. That leaves room for the fourth question to come before the end tag.
    environment.Reading.BlockSize = 4096; // the element spans many blocks
    EXPECT_THROW(ConvertKmlToPot((dir / "tags.kml").string(), TConversionOptions{}, stopping, environment),
                 TConversionStopped);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"tags.kml"}));
}

// A document replaced on disk during its run (an editor saving, a sync
// client) is read to its end as it was opened.
TEST(KmlToPot, ADocumentReplacedDuringItsRunIsReadAsOpened)
{
    // Both documents differ only in the three digits of the degrees, so they have the same length
    // and the same offsets. Reading on in the wrong file would give well-formed records,
    // recognizable only by 140 in place of 139.
    auto document = [](const std::string& degrees) {
        std::string text = "<kml><coordinates>\r\n";
        for (int i = 0; i < 2000; ++i)
            text += "  " + degrees + "." + std::to_string(1000 + i) + ",35.5,1\r\n";
        return text + "<!-- a comment in the element --></coordinates></kml>\r\n";
    };
    TTempDir dir;
    WriteFile(dir / "route.kml", document("139"));
    TScriptedHost host;
    // This undisturbed run gives the POT to compare with. It is removed afterwards so that the
    // second run doesn't meet an existing output.
    ConvertKmlToPot((dir / "route.kml").string(), {false, TDisplayForm::Point, true}, host, test::TestEnvironment());
    const std::string expected = ReadFile(dir / "route.pot");
    std::filesystem::remove(dir / "route.pot");

    WriteFile(dir / "other.kml", document("140"));
    TEnvironment environment = test::TestEnvironment();
    // With about 38,000 bytes in the document, blocks of this size leave most of it unread when
    // the files are exchanged after the first block.
    environment.Reading.BlockSize = 4096;
    bool replaced = false;
    environment.Reading.AfterBlock = [&] {
        // std::exchange returns the old value while setting the flag, so the renames happen after
        // the first block only. A second pass would fail, as other.kml is gone by then.
        if (!std::exchange(replaced, true)) { // moved away, and another moved in (Windows allows no more)
            std::filesystem::rename(dir / "route.kml", dir / "route.kml.old");
            std::filesystem::rename(dir / "other.kml", dir / "route.kml");
        }
    };
    ConvertKmlToPot((dir / "route.kml").string(), {false, TDisplayForm::Point, true}, host, environment);
    // Without this check the comparison below would prove nothing if the hook had never been
    // called.
    EXPECT_TRUE(replaced);
    EXPECT_TRUE(ReadFile(dir / "route.pot") == expected) << "the first document's records only";
}

} // namespace
} // namespace wayfold
