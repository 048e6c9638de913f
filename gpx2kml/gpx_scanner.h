// Pulls the positions out of a GPX 1.0/1.1 document as it streams by. Not an
// XML parser and no tree: it tells markup from text, passes over comments,
// processing instructions, declarations and CDATA, and looks only at the
// elements named wpt, rtept and trkpt (any namespace prefix) that carry both
// a "lat" and a "lon" attribute, at their own "ele" and "name" children, and
// at the trk, trkseg and rte around them and those elements' own "name".
// Anything else (extensions, metadata) goes by; a point's "time" is read
// where the scanner is asked for times.
#pragma once

#include "conversion/file_code_page.h"
#include "conversion/xml_declaration.h"
#include "kml/track_time.h"
#include "runtime/text_reader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold {

// What a position is in its document: a waypoint stands alone; a route's
// points make one line, and so do a track segment's.
enum class TGpxKind { Waypoint, RoutePoint, TrackPoint };

struct TGpxPoint {
    double Latitude = 0;
    double Longitude = 0;
    double Altitude = 0;           // 0 without an "ele"
    std::string_view AltitudeText; // the "ele" as written, trimmed; empty without one
    std::string_view Name;         // references and CDATA decoded, trimmed; UTF-8
    TGpxKind Kind = TGpxKind::TrackPoint;
    // The line a route or track point belongs to: the same number for the
    // points of one rte or one trkseg, another for the next; 0 for a waypoint.
    std::uint64_t Line = 0;
    std::string_view LineName; // the rte's or trk's own "name", as Name; empty without one
    // Its "time", where times are read; none without one, or for one that
    // is no xsd:dateTime.
    std::optional<TTrackTime> Time;
};

class TGpxPointSink {
public:
    virtual ~TGpxPointSink() = default;
    // A position, in document order, once its element has ended. The views
    // last until the call returns.
    virtual void Add(const TGpxPoint& point) = 0;
    // A point whose "lat" or "lon" lies beyond the globe (XML Schema bounds
    // them to ±90 and ±180): `attribute` as written (lat="91"). The point
    // is passed over; the document goes on.
    virtual void OutOfRange(std::string_view attribute) { (void)attribute; }
};

class TGpxScanner {
public:
    explicit TGpxScanner(TGpxPointSink& sink, bool times = false) : sink_(sink), times_(times) {}
    // The next piece of the document's text, UTF-8, under the read-ahead rule
    // of runtime/padded_text.h (a line of TDecodedLines, a TLineCopy); a
    // construct may run from one piece into the next. Raises the conversion
    // error of a "lat", "lon" or "ele" that is no decimal number; a "lat" or
    // "lon" out of range goes to the sink's OutOfRange. An element
    // still open when the text ends gives no position.
    void Feed(TPaddedView text);

private:
    enum class TState { Text, MarkupStart, Tag, Skip, CData, Declaration };
    enum class TField { None, Altitude, Name, LineName, Time };
    enum class TLineKind { None, Track, Route };

    std::size_t FeedText(TPaddedView text);
    std::size_t FeedMarkupStart(std::string_view text);
    std::size_t FeedTag(TPaddedView text);
    std::size_t FeedSkip(std::string_view text);
    std::size_t FeedDeclaration(std::string_view text);
    void StartTag();
    void EndTag(TPaddedView tag);
    void StartTagEnded(TPaddedView tag);
    void EndElementInPoint();
    void StartElementOutsidePoints(std::string_view localName, bool selfClosing);
    void EndElementInLine();
    bool StartPoint(TPaddedView attributes, bool selfClosing, TGpxKind kind);
    void EndField();
    void KeepTag(std::string_view text);
    void KeepDecodedText();
    // A point's field is its own child (depth 2); a line's name is read outside points (depth 0).
    bool Collecting() const { return field_ != TField::None && depth_ == fieldDepth_; }

    // Text, tags and fields are kept to this many bytes, whatever markup
    // interrupts them: no document can make the scanner hold more, and no
    // position needs more. A cut never splits a UTF-8 character.
    static constexpr std::size_t kLongestKept = 1 << 16;
    class TKept {
    public:
        void Append(std::string_view text)
        {
            if (text.size() <= room_) {
                text_.append(text);
                room_ -= text.size();
            } else {
                AppendCut(text);
            }
        }
        void Clear()
        {
            text_.clear();
            room_ = kLongestKept;
        }
        const std::string& Text() const { return text_; }
        std::string& Text() { return text_; }

    private:
        void AppendCut(std::string_view text);

        std::string text_;
        std::size_t room_ = kLongestKept; // 0 once cut: the rest of it is dropped
    };

    TGpxPointSink& sink_;
    bool times_;
    TState state_ = TState::Text;
    std::string markup_;             // the first characters after "<", until their kind is known
    std::string tag_;                // the tag's text between "<" and ">", long ones compacted
    char tagEnd_ = 0;                // the tag's last character, kept or not
    char quote_ = 0;                 // the quote of the attribute value the tag is in
    TXmlDeclarationEnd declaration_; // the declaration being passed over
    std::string_view skipUntil_;     // what ends the construct being passed over
    std::size_t matched_ = 0;        // how much of it the last characters matched
    bool inPoint_ = false;
    bool pointOutOfRange_ = false; // the point being read is passed over
    int depth_ = 0;                // of elements open inside the point, the point's own counted
    TField field_ = TField::None;
    int fieldDepth_ = 2;
    TKept rawText_; // the field's character data since the last markup
    TKept text_;    // the field's text, decoded
    std::string altitudeText_;
    std::string name_;
    TGpxPoint point_;
    TLineKind lineKind_ = TLineKind::None; // the trk or rte the scan is in
    int lineDepth_ = 0;                    // of elements open inside it, outside points
    std::uint64_t line_ = 0;               // the number of the last rte or trkseg begun
    std::string lineName_;
};

// How a document is read: a document saved on one line comes in pieces, so
// that no line is held whole.
inline TTextReading GpxReading(TTextReading reading)
{
    reading.LongestPiece = 1 << 20;
    return reading;
}

// Every position of a document's lines, to `sink`; with `times`, each with its time.
void ScanGpxDocument(TDecodedLines& lines, TGpxPointSink& sink, bool times = false);

// The positions of a document held in memory as UTF-8 text.
struct TGpxPosition {
    double Latitude = 0;
    double Longitude = 0;
    double Altitude = 0;
    std::string Name;
};
std::vector<TGpxPosition> ScanGpxText(std::string_view text);

// A sink that keeps every position it is given, names copied.
class TGpxPositionList : public TGpxPointSink {
public:
    void Add(const TGpxPoint& point) override
    {
        Points.push_back({point.Latitude, point.Longitude, point.Altitude, std::string(point.Name)});
    }
    std::vector<TGpxPosition> Points;
};

} // namespace wayfold
