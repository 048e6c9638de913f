#include "kml/kml_writer.h"

#include "runtime/fixed_format.h"
#include "runtime/text.h"

#include <charconv>
#include <cstring>
#include <string>

namespace wayfold {
namespace {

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

void AppendName(std::string& out, std::string_view baseName)
{
    out += "             ";
    AppendXmlText(out, baseName);
    out += "\r\n";
}

// "lon,lat,alt": 8, 8 and 1 decimals, written at `out` (room for
// kTripleLength characters); returns the end.
constexpr std::size_t kTripleLength = 3 * kMaxFixedLength + 2;
char* WriteTriple(char* out, const TTrackPoint& point)
{
    out = FormatFixed(out, point.Longitude, 8);
    *out++ = ',';
    out = FormatFixed(out, point.Latitude, 8);
    *out++ = ',';
    return FormatFixed(out, point.Altitude, 1);
}

void AppendTriple(std::string& out, const TTrackPoint& point)
{
    char text[kTripleLength];
    out.append(text, WriteTriple(text, point));
}

} // namespace

void TKmlDocument::WriteHead(std::string_view baseName)
{
    WriteFolderHead(baseName);
    if (form_ == TDisplayForm::Line)
        BeginLine(baseName);
}

void TKmlDocument::WriteFolderHead(std::string_view baseName)
{
    std::string& head = text_;
    head.assign(kHeadStart);
    AppendName(head, baseName);
    head += kNameEnd;
    head += "\r\n";
    out_.Write(head);
}

void TKmlDocument::BeginLine(std::string_view name)
{
    std::string& head = text_;
    head.assign(kLineHeadStart);
    AppendName(head, name);
    head += kNameEnd;
    head += kLineHeadEnd;
    out_.Write(head);
    lineOpen_ = true;
}

void TKmlDocument::EndLine()
{
    if (lineOpen_)
        out_.Write(kLineTail);
    lineOpen_ = false;
}

void TKmlDocument::WritePoint(const TTrackPoint& point)
{
    if (form_ == TDisplayForm::Line) { // the common record: no string to build
        ++pointCount_;
        constexpr std::string_view kIndent = "        ";
        char text[kIndent.size() + kTripleLength + 2];
        std::memcpy(text, kIndent.data(), kIndent.size());
        char* end = WriteTriple(text + kIndent.size(), point);
        *end++ = '\r';
        *end++ = '\n';
        out_.Write(std::string_view(text, end - text));
        return;
    }
    WritePlacemark(point);
}

void TKmlDocument::WritePlacemark(const TTrackPoint& point)
{
    std::string& line = text_;
    line.clear();
    const std::uint64_t number = ++pointCount_;
    line += "        <Placemark> <name> ";
    if (point.Name.empty()) {
        char text[24]; // any 64-bit count
        line.append(text, std::to_chars(text, text + sizeof text, number).ptr);
        AppendXmlText(line, point.Label);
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
    EndLine();
    out_.Write(kTail);
}

} // namespace wayfold
