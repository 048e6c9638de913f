// Pulls the coordinate tuples out of a KML document. Not an XML parser: a tag
// runs from a "<" to the next ">", and only tags reading exactly
// "<coordinates>" and "</coordinates>" (any ASCII case) matter. Every ">" met
// inside a coordinates element splits the text collected since the element
// opened: each token of six or more characters (separated by space, tab or
// LF; a CR stays in its token) becomes a point, once for every such split.
// A "<gx:coord>" element (a gx:Track's, as phone trackers write them: "lon
// lat alt", separated by blanks) outside them is one point, in document order
// among the tuples.
#pragma once

#include "conversion/file_code_page.h"
#include "runtime/code_page.h"
#include "runtime/text_reader.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold {

struct TKmlPoint {
    double Latitude = 0;  // second value of the tuple
    double Longitude = 0; // first value
    double Altitude = 0;  // third value
};

// Where the points go. A point is handed over as soon as its token ends, and
// confirmed by the split that gives it; points that no split confirms (the
// end of the file came first) are taken back.
class TKmlPointSink {
public:
    virtual ~TKmlPointSink() = default;
    virtual void Add(const TKmlPoint& point) = 0;
    virtual void Commit() = 0;   // the points added so far stay
    virtual void Rollback() = 0; // the points added since the last Commit go
};

// A place in the decoded text: the file offset of a line, and a byte index
// into that line's decoded text.
struct TTextPosition {
    std::uint64_t LineOffset = 0;
    std::size_t Index = 0;
};

// The character loop, fed one decoded line (or any piece) at a time. Nothing
// of an element's text is kept: its tokens become points as they end. Only a
// second split of the same element, which gives every token since the element
// opened once more, reads that text again, through `replay`.
class TKmlCoordinateScanner {
public:
    // Hands over the decoded text from `from` up to, not including, `to`.
    using TReplay =
        std::function<void(TTextPosition from, TTextPosition to, const std::function<void(std::string_view)>& piece)>;

    TKmlCoordinateScanner(TKmlPointSink& sink, TReplay replay);
    // A replay's pieces are copied as they come, and need no read-ahead.
    void Feed(TPaddedView text, std::uint64_t lineOffset);
    // The end of the text: points of a split that never came are dropped.
    void Finish();

private:
    void EndToken();
    void Split(TTextPosition at);
    void ReplayElement(TTextPosition to);
    void EndTrackCoordinate();

    TKmlPointSink& sink_;
    TReplay replay_;
    bool inTag_ = false;
    std::string tagText_; // only its first characters: a longer tag matches nothing
    bool inCoordinates_ = false;
    bool inTrackCoordinate_ = false; // in a gx:coord element's text
    std::string trackCoordinate_;    // that text, as far as a coordinate runs
    // The token being collected: its characters in the piece being fed, after
    // any that earlier pieces held (copied, as their pieces are gone).
    std::string token_;
    TPaddedView tokenInPiece_;
    TTextPosition elementStart_;
    bool splitInElement_ = false;
    std::string pendingError_; // a token that is no tuple, raised at the next split
    bool failed_ = false;
    double longitude_ = 0, latitude_ = 0, altitude_ = 0;
    double committedLongitude_ = 0, committedLatitude_ = 0, committedAltitude_ = 0;
};

// How a document is read: a path that an application saved on one line
// (every tuple between the same two tags) comes in pieces, so that no line
// is held whole.
inline TTextReading KmlReading(TTextReading reading)
{
    reading.LongestPiece = 1 << 20;
    return reading;
}

// Every point of the document, in order. Raises the input/output error of the
// file and the conversion error of a tuple that holds no number.
std::vector<TKmlPoint> ScanKmlCoordinates(const std::string& path, const TCodePage& codePage);

// As above, on a document's lines, handing the points to `sink`. A replay
// of an element reads the same open file again; it asks `stopRequested` as
// it goes, and raises TConversionStopped when it says so.
void ScanKmlCoordinates(TDecodedLines& lines, TKmlPointSink& sink, const std::function<bool()>& stopRequested = {});

// The points of a document held in memory as UTF-8 text.
std::vector<TKmlPoint> ScanKmlText(std::string_view text);

} // namespace wayfold
