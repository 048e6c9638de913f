#include "track2kml/kml_writer.h"

#include "runtime/fixed_format.h"
#include "runtime/text.h"

#include <charconv>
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

// "lon,lat,alt": 8, 8 and 1 decimals.
void AppendTriple(std::string& out, const TTrackPoint& point)
{
    char text[3 * kMaxFixedLength];
    char* end = FormatFixed(text, point.Longitude, 8);
    *end++ = ',';
    end = FormatFixed(end, point.Latitude, 8);
    *end++ = ',';
    end = FormatFixed(end, point.Altitude, 1);
    out.append(text, end);
}

} // namespace

void WriteKmlHead(TOutputFile& out, std::string_view baseName, TDisplayForm form)
{
    std::string head(kHeadStart);
    AppendName(head, baseName);
    head += kNameEnd;
    head += "\r\n";
    if (form == TDisplayForm::Line) {
        head += kLineHeadStart;
        AppendName(head, baseName);
        head += kNameEnd;
        head += kLineHeadEnd;
    }
    out.Write(head);
}

void WriteKmlPoint(TOutputFile& out, const TTrackPoint& point, long long pointCount, TDisplayForm form)
{
    out.Reserve(4 * kMaxFixedLength + 6 * point.Name.size() + point.ModeText.size()
                + point.StatusText.size() + 256);
    std::string& line = out.Buffer();
    if (form == TDisplayForm::Line) {
        line += "        ";
        AppendTriple(line, point);
        line += "\r\n";
        return;
    }
    line += "        <Placemark> <name> ";
    if (point.Name.empty()) {
        char number[16];
        line.append(number, std::to_chars(number, number + sizeof number, pointCount + 1).ptr);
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
}

void WriteKmlTail(TOutputFile& out, TDisplayForm form)
{
    if (form == TDisplayForm::Line)
        out.Write(kLineTail);
    out.Write(kTail);
}

} // namespace wayfold
