/*
 * Writes a KML document piece by piece, either as one Placemark whose line runs through all points
 * or as a Placemark for each point. WriteHead comes first, then WritePoint for each point, then
 * WriteTail, which closes the elements the head left open; nothing here checks that order. The
 * head and each point are put together in the shared buffer text_ and go to out_ in a single
 * write.
 */
#include "track2kml/kml_writer.h"

#include "runtime/fixed_format.h"
#include "runtime/text.h"

#include <charconv>
#include <string>

namespace wayfold {
namespace {

// Ends inside an open name element, so a name and kNameEnd must follow. Folder and kml stay open
// until kTail.
constexpr std::string_view kHeadStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "     <kml xmlns=\"http://earth.google.com/kml/2.0\">\r\n"
    "        <Folder>\r\n"
    "          <name>\r\n";

constexpr std::string_view kNameEnd =
    "          </name>\r\n"
    "          <description></description>\r\n";

constexpr std::string_view kLineHeadStart =
    "  <Placemark>\r\n"
    "          <name>\r\n";

// KML colours run alpha, blue, green, red: ffff00ff is opaque magenta. The coordinates element
// stays open for the points.
constexpr std::string_view kLineHeadEnd =
    "    <Style>\r\n"
    "      <LineStyle>\r\n"
    "        <color>ffff00ff</color>\r\n"
    "        <width>3</width>\r\n"
    "      </LineStyle>\r\n"
    "      <PolyStyle>\r\n"
    "        <color>ffff00ff</color>\r\n"
    "        <outline>1</outline>\r\n"
    "      </PolyStyle>\r\n"
    "    </Style>\r\n"
    "    <LineString>\r\n"
    "      <extrude>1</extrude>\r\n"
    "      <tessellate>1</tessellate>\r\n"
    "      <altitudeMode>relativeToGround</altitudeMode>\r\n"
    "      <coordinates>\r\n";

constexpr std::string_view kLineTail =
    "</coordinates>\r\n"
    "</LineString>\r\n"
    "</Placemark>\r\n";

constexpr std::string_view kTail =
    "</Folder>\r\n"
    "</kml>\r\n";

// The name comes from outside and may hold characters such as "&" that XML does not allow bare,
// hence AppendXmlText.
void AppendName(std::string& out, std::string_view baseName)
{
    out += "             ";
    AppendXmlText(out, baseName);
    out += "\r\n";
}

// "lon,lat,alt": 8, 8 and 1 decimals.
void AppendTriple(std::string& out, const TTrackPoint& point)
{
    char text[3 * kMaxFixedLength];
    // Each call returns the end of what it wrote, where the next part begins. Longitude 139.1,
    // latitude 35.2 and altitude 10 give "139.10000000,35.20000000,10.0".
    char* end = FormatFixed(text, point.Longitude, 8);
    *end++ = ',';
    end = FormatFixed(end, point.Latitude, 8);
    *end++ = ',';
    end = FormatFixed(end, point.Altitude, 1);
    out.append(text, end);
}

} // namespace

// The name must not be a view into text_, which is overwritten before the name is read.
void TKmlDocument::WriteHead(std::string_view baseName)
{
    std::string& head = text_;
    head.assign(kHeadStart);
    AppendName(head, baseName);
    head += kNameEnd;
    head += "\r\n";
    if (form_ == TDisplayForm::Line) {
        head += kLineHeadStart;
        AppendName(head, baseName);
        head += kNameEnd;
        head += kLineHeadEnd;
    }
    out_.Write(head);
}

void TKmlDocument::WritePoint(const TTrackPoint& point)
{
    std::string& line = text_;
    line.clear();
    // Counted in both forms, since the caller takes a count of zero to mean that the log held no
    // point. A named point uses up a number too: an unnamed one after it, third in the file, is
    // called 3.
    const std::uint64_t number = ++pointCount_;
    if (form_ == TDisplayForm::Line) {
        line += "        ";
        AppendTriple(line, point);
        line += "\r\n";
        out_.Write(line);
        return;
    }
    line += "        <Placemark> <name> ";
    if (point.Name.empty()) {
        // The largest count has 20 digits; to_chars adds no terminating zero, so its returned
        // pointer marks the end.
        char text[24]; // any 64-bit count
        line.append(text, std::to_chars(text, text + sizeof text, number).ptr);
        // The status is written only along with a mode, and neither appears for a named point.
        if (!point.ModeText.empty()) {
            line += " GPS mode:";
            AppendXmlText(line, point.ModeText);
            AppendXmlText(line, point.StatusText);
        }
    } else {
        AppendXmlText(line, point.Name);
    }
    line += " </name> <styleUrl>#msn_placemark_circle</styleUrl> <Point> <coordinates> ";
    AppendTriple(line, point);
    line += " </coordinates> </Point> </Placemark>\r\n";
    out_.Write(line);
}

void TKmlDocument::WriteTail()
{
    // The line's elements lie inside the Folder, so they have to be closed first.
    if (form_ == TDisplayForm::Line)
        out_.Write(kLineTail);
    out_.Write(kTail);
}

} // namespace wayfold
