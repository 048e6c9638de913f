// Pulls the positions out of a KML document as it streams by, reading it as
// XML text: comments, CDATA sections, processing instructions, the
// declaration and a DOCTYPE (its internal subset included) are told apart
// from elements, and no position is ever read from markup. Two elements hold
// positions, each known by its local name after any prefix, in any ASCII
// case, whatever its attributes:
// - "coordinates": its character data (CDATA included, character references
//   and the five predefined entities decoded; tags inside it add nothing) is
//   tuples "lon,lat[,alt]" separated by white space (space, tab, CR, LF),
//   where white space beside a comma belongs to the tuple ("139.1, 35.2, 10"
//   is one tuple). A trailing comma is passed over, a lone value gives no
//   position, fields after the third are never read, and a two-value tuple
//   keeps the altitude of the position before it.
// - "coord" (a gx:Track's gx:coord, KML 2.3's coord in a Track): one position
//   "lon lat [alt]", separated by white space; fewer than two values give none.
// One position is one point, in document order; no part of the text is read
// twice.
#pragma once

#include "conversion/file_code_page.h"
#include "conversion/xml_declaration.h"
#include "runtime/code_page.h"
#include "runtime/text_reader.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold {

struct TKmlPoint {
    double Latitude = 0;  // second value of the tuple
    double Longitude = 0; // first value
    double Altitude = 0;  // third value
};

// Where the points go. A point is handed over as soon as its tuple ends, and
// confirmed by the end tag of its element; the points of an element that the
// end of the text cuts off are taken back.
class TKmlPointSink {
public:
    virtual ~TKmlPointSink() = default;
    virtual void Add(const TKmlPoint& point) = 0;
    virtual void Commit() = 0;   // the points added so far stay
    virtual void Rollback() = 0; // the points added since the last Commit go
};

class TKmlCoordinateScanner {
public:
    explicit TKmlCoordinateScanner(TKmlPointSink& sink) : sink_(sink) {}
    // The next piece of the document's text, UTF-8, under the read-ahead rule
    // of runtime/padded_text.h (a line of TDecodedLines, a TLineCopy); any
    // construct may run from one piece into the next. Raises the conversion
    // error of a field that is no number at the end tag of its element (an
    // element that the end of the text cuts off raises nothing).
    void Feed(TPaddedView text);
    // The end of the text: the points of an element still open go.
    void Finish() { sink_.Rollback(); }

private:
    enum class TState { Text, Reference, MarkupStart, Tag, Skip, Declaration };
    enum class TPosition { None, Coordinates, Coord };
    // Where a tuple stands: between tuples, in a field, after a field that
    // white space ended (a comma may still go on with the tuple), after a
    // comma (white space is passed over, and a field follows).
    enum class TTuple { Between, InField, AfterField, AfterComma };

    const char* FeedText(TPaddedView text, const char* at);
    const char* FeedReference(TPaddedView text, const char* at);
    const char* FeedMarkupStart(TPaddedView text, const char* at);
    const char* FeedTag(TPaddedView text, const char* at);
    const char* FeedSkip(TPaddedView text, const char* at);
    const char* FeedDeclaration(TPaddedView text, const char* at);
    void StartTag(bool endTag);
    void AppendName(std::string_view part);
    static TPosition PositionNamed(std::string_view name);
    void EndTag();
    void StartSkip(std::string_view until, bool cdata);

    // The character data of the position element that is no plain text (a
    // CDATA section's, a reference's): `run` lies in the piece being fed; a
    // copy's bytes go when the call returns.
    void PositionText(TPaddedView run);
    void PositionTextCopy(std::string_view text);
    template <bool Markup>
    const char* TupleText(TPaddedView text, const char* at);
    void AppendCoord(std::string_view text);
    void AppendToField(TPaddedView part);
    void KeepField();
    void KeepFieldText(std::string_view text);
    void EndField();
    void EndTuple();
    void EndCoordinates();
    void EndCoord();

    TKmlPointSink& sink_;
    TState state_ = TState::Text;
    std::string markup_;                // the first characters after "<", until their kind is known
    std::string reference_;             // the name of the reference being read, after its "&"
    std::string scratch_;               // a decoded reference
    bool endTag_ = false;               // the tag being read is an end tag
    bool inName_ = false;               // in the tag's name, else in its attributes
    bool namePending_ = false;          // the name began in an earlier piece
    std::string name_;                  // its local name (after the last colon), if short
    bool nameTooLong_ = false;          // longer than any position element's
    TPosition named_ = TPosition::None; // the position element the tag names, if any
    char tagLast_ = 0;                  // the tag's last character before its ">" ("/": an empty element)
    char quote_ = 0;                    // the quote of the attribute value being read
    std::string_view skipUntil_;        // what ends the comment, PI or CDATA section being passed over
    std::size_t matched_ = 0;           // how much of it the last characters matched
    bool cdata_ = false;
    TXmlDeclarationEnd declaration_; // the declaration being passed over

    TPosition position_ = TPosition::None; // the position element the text is in
    TTuple tuple_ = TTuple::Between;
    int fields_ = 0;               // the fields of the open tuple that ended
    double values_[3] = {};        // their values, the first three
    std::string fieldError_;       // the message of its first field that is no number
    std::string field_;            // the open field's text from earlier pieces or copies
    TPaddedView fieldInPiece_;     // and its text in the piece being fed, after that
    bool fieldCut_ = false;        // the field was too long to be kept whole
    bool fieldValueKnown_ = false; // its value is read already (the common tuple's altitude)
    std::string elementError_;     // the element's first refused tuple: raised at its end tag
    std::string coord_;            // a coord element's text, its first 64 KiB
    double altitude_ = 0;          // the last position's altitude, for a tuple without one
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

// As above, on a document's lines, handing the points to `sink`.
void ScanKmlCoordinates(TDecodedLines& lines, TKmlPointSink& sink);

// The points of a document held in memory as UTF-8 text, fed in pieces of at
// most `piece` bytes (0: whole).
std::vector<TKmlPoint> ScanKmlText(std::string_view text, std::size_t piece = 0);

} // namespace wayfold
