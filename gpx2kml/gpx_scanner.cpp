#include "gpx2kml/gpx_scanner.h"

#include "runtime/byte_search.h"
#include "runtime/errors.h"
#include "runtime/numbers.h"
#include "runtime/text.h"
#include "runtime/text_reader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace wayfold {
namespace {

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

template <typename View>
[[gnu::always_inline]] inline View TrimXmlSpace(View text)
{
    while (!text.empty() && IsXmlSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsXmlSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

[[gnu::always_inline]] inline std::string_view TrimXmlSpace(const std::string& text)
{
    return TrimXmlSpace(std::string_view(text));
}

// A number of an attribute or element, read as a line's is from a copy under
// the read-ahead rule: whatever followed it in the document, the copy ends it.
double ParseNumber(std::string_view text)
{
    constexpr std::size_t kShort = 24;
    if (text.size() > kShort)
        return ParseReal(text);
    return ParseRealInLine(TShortPaddedCopy<kShort>(text));
}

// The kind of a point element by its name; none for any other element.
std::optional<TGpxKind> PointKindOf(std::string_view localName)
{
    if (localName == "trkpt")
        return TGpxKind::TrackPoint;
    if (localName == "rtept")
        return TGpxKind::RoutePoint;
    if (localName == "wpt")
        return TGpxKind::Waypoint;
    return std::nullopt;
}

// The character a reference's name stands for ("amp", "#38", "#x26"); false
// for a name that XML does not define, which is then kept as written.
bool DecodeReference(std::string_view name, std::string& out)
{
    static constexpr struct {
        std::string_view Name;
        char Character;
    } kPredefined[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& entity : kPredefined) {
        if (name == entity.Name) {
            out += entity.Character;
            return true;
        }
    }
    if (name.size() < 2 || name[0] != '#')
        return false;
    int base = 10;
    name.remove_prefix(1);
    if (name[0] == 'x') {
        base = 16;
        name.remove_prefix(1);
    }
    std::uint32_t code = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), code, base);
    if (error != std::errc() || end != name.data() + name.size() || code == 0 || code > 0x10FFFF
        || (code >= 0xD800 && code <= 0xDFFF))
        return false;
    AppendUtf8(out, code);
    return true;
}

// Character data with its references replaced by what they stand for.
void AppendDecoded(std::string& out, std::string_view raw)
{
    constexpr std::size_t kLongestReference = 12; // "&#x0010FFFF;" and a little
    while (!raw.empty()) {
        const std::size_t ampersand = raw.find('&');
        out.append(raw.substr(0, ampersand));
        if (ampersand == std::string_view::npos)
            return;
        raw.remove_prefix(ampersand);
        const std::size_t semicolon = raw.substr(0, kLongestReference).find(';');
        if (semicolon == std::string_view::npos || !DecodeReference(raw.substr(1, semicolon - 1), out)) {
            out += '&';
            raw.remove_prefix(1);
            continue;
        }
        raw.remove_prefix(semicolon + 1);
    }
}

// A number written as an attribute's value, its references decoded as XML
// reads them ("&#52;8.1" is 48.1). Nearly every value has none: it is read
// first as it stands, and decoded only where that fails on an "&".
// `value` lies in text under the read-ahead rule (a line, or the kept tag).
[[gnu::always_inline]] inline double ParseAttributeNumber(TPaddedView value)
{
    try {
        return ParseRealInLine(TrimXmlSpace(value));
    } catch (const ConversionError&) {
        if (value.find('&') == std::string_view::npos)
            throw;
    }
    std::string decoded;
    AppendDecoded(decoded, value);
    return ParseNumber(TrimXmlSpace(std::string_view(decoded)));
}

// A start tag's complete attributes and the start of the one still open
// (`text` holds the tag from the element's name on), as StartPoint reads
// them: calls `attribute(name, value)` for each complete one and returns the
// offset of what follows them.
template <typename View, typename Attribute>
std::size_t ReadAttributes(View text, std::size_t from, Attribute attribute)
{
    std::size_t i = from;
    const auto skipSpace = [&] {
        while (i < text.size() && IsXmlSpace(text[i]))
            ++i;
    };
    for (;;) {
        const std::size_t start = i;
        skipSpace();
        const std::size_t nameStart = i;
        while (i < text.size() && !IsXmlSpace(text[i]) && text[i] != '=')
            ++i;
        const std::string_view name = text.substr(nameStart, i - nameStart);
        skipSpace();
        if (i >= text.size() || text[i] != '=')
            return start;
        ++i;
        skipSpace();
        if (i >= text.size() || (text[i] != '"' && text[i] != '\''))
            return start;
        const std::size_t close = text.find(text[i], i + 1);
        if (close == std::string_view::npos)
            return start;
        attribute(name, text.substr(i + 1, close - i - 1));
        i = close + 1;
    }
}

std::size_t ElementNameLength(std::string_view tag)
{
    std::size_t length = 0;
    while (length < tag.size() && !IsXmlSpace(tag[length]) && tag[length] != '/')
        ++length;
    return length;
}

} // namespace

void TGpxScanner::TKept::AppendCut(std::string_view text)
{
    text_.append(text.substr(0, room_));
    text_.resize(WholeCharactersLength(text_));
    room_ = 0;
}

// A start tag longer than the limit (70,000 line feeds before its "lat")
// is compacted as it comes: its name, its lat and lon, and the attribute
// still open, so that its position is read whatever its length.
void TGpxScanner::KeepTag(std::string_view text)
{
    tag_.append(text);
    if (tag_.size() <= kLongestKept)
        return;
    if (tag_[0] == '/') { // an end tag: only its "/" counts
        tag_.resize(1);
        return;
    }
    const std::size_t nameLength = ElementNameLength(tag_);
    std::string compact = tag_.substr(0, nameLength);
    const std::size_t rest =
        ReadAttributes(std::string_view(tag_), nameLength, [&](std::string_view name, std::string_view value) {
            if (name == "lat" || name == "lon")
                compact.append(" ").append(name).append("=\"").append(value).append("\"");
        });
    std::string_view open = TrimXmlSpace(std::string_view(tag_).substr(rest));
    compact += ' ';
    compact.append(open.substr(0, kLongestKept));
    tag_ = std::move(compact);
}

void TGpxScanner::KeepDecodedText()
{
    const std::string& raw = rawText_.Text();
    if (raw.find('&') == std::string::npos) { // as nearly every ele and name is
        text_.Append(raw);
    } else {
        std::string decoded;
        AppendDecoded(decoded, raw);
        text_.Append(decoded);
    }
    rawText_.Clear();
}

void TGpxScanner::Feed(TPaddedView text)
{
    while (!text.empty()) {
        std::size_t used = 0;
        switch (state_) {
        case TState::Text:
            used = FeedText(text);
            break;
        case TState::MarkupStart:
            used = FeedMarkupStart(text);
            break;
        case TState::Tag:
            used = FeedTag(text);
            break;
        case TState::Skip:
        case TState::CData:
        case TState::Declaration: // rare: FeedSkip hands it on
            used = FeedSkip(text);
            break;
        }
        text.remove_prefix(used);
    }
}

// Text and the tags between it, in one loop while each tag ends in the piece.
std::size_t TGpxScanner::FeedText(TPaddedView text)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* at = begin;
    for (;;) {
        const char* const open = FindFirstOf<'<'>(at, end);
        if (Collecting())
            rawText_.Append(std::string_view(at, open - at));
        if (open == end)
            return text.size();
        if (Collecting()) // references never run across markup
            KeepDecodedText();
        at = open + 1;
        if (at == end || *at == '!' || *at == '?') {
            state_ = TState::MarkupStart;
            markup_.clear();
            return at - begin;
        }
        StartTag();
        at += FeedTag(text.From(at));
        if (state_ != TState::Text)
            return text.size(); // the tag goes on in the next piece
    }
}

// After "<": a tag, or "<?", "<!--", "<![CDATA[" or another "<!" declaration.
std::size_t TGpxScanner::FeedMarkupStart(std::string_view text)
{
    constexpr std::string_view kComment = "!--";
    constexpr std::string_view kCData = "![CDATA[";
    if (markup_.empty() && text[0] != '!') {
        if (text[0] == '?') {
            state_ = TState::Skip;
            skipUntil_ = "?>";
            matched_ = 0;
            return 1;
        }
        StartTag();
        return 0;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        markup_ += text[i];
        if (markup_ == kComment || markup_ == kCData) {
            state_ = markup_ == kCData ? TState::CData : TState::Skip;
            skipUntil_ = markup_ == kCData ? "]]>" : "-->";
            matched_ = 0;
            return i + 1;
        }
        if (!kComment.starts_with(markup_) && !kCData.starts_with(markup_)) {
            state_ = TState::Declaration; // DOCTYPE and the like
            declaration_ = {};
            return i; // the character read may be its ">"
        }
    }
    return text.size();
}

void TGpxScanner::StartTag()
{
    state_ = TState::Tag;
    tag_.clear();
    tagEnd_ = 0;
    quote_ = 0;
}

std::size_t TGpxScanner::FeedTag(TPaddedView text)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* at = begin;
    for (;;) {
        if (quote_ != 0) {
            const void* close = std::memchr(at, quote_, end - at);
            if (!close) {
                at = end;
                break;
            }
            at = static_cast<const char*>(close) + 1;
            quote_ = 0;
            continue;
        }
        at = FindFirstOf<'"', '\'', '>'>(at, end);
        if (at == end || *at == '>')
            break;
        quote_ = *at++;
    }
    if (at != begin)
        tagEnd_ = at[-1]; // a "/" there closes the element, however long the tag was
    if (at == end) {
        KeepTag(text);
        return text.size();
    }
    state_ = TState::Text;
    if (tag_.empty()) { // the whole tag in this piece: read where it lies
        EndTag(text.Part(begin, at - begin));
    } else {
        KeepTag(std::string_view(begin, at - begin));
        EndTag(KeepReadAhead(tag_)); // its attributes are read as a line's
    }
    return at - begin + 1;
}

// Up to the end of a comment, processing instruction, declaration or CDATA
// section; a CDATA section's text goes to the field being read. The ends
// are "-->", "?>", ">" and "]]>": after a mismatch only a run of the first
// character ("--->", "]]]>") can still be part of one.
std::size_t TGpxScanner::FeedSkip(std::string_view text)
{
    if (state_ == TState::Declaration)
        return FeedDeclaration(text);
    const bool keep = state_ == TState::CData && Collecting();
    const std::string_view end = skipUntil_;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (matched_ == 0 && !keep) { // nothing to keep: leap to the next candidate
            const void* next = std::memchr(text.data() + i, end[0], text.size() - i);
            if (!next)
                return text.size();
            i = static_cast<const char*>(next) - text.data();
        }
        const char c = text[i];
        if (c == end[matched_]) {
            if (++matched_ == end.size()) {
                state_ = TState::Text;
                return i + 1;
            }
            continue;
        }
        if (matched_ == 2 && end.size() == 3 && c == end[0]) { // "]]]": one "]" was text
            if (keep)
                text_.Append(end.substr(0, 1));
            continue;
        }
        if (keep)
            text_.Append(end.substr(0, matched_));
        matched_ = c == end[0] ? 1 : 0;
        if (keep && matched_ == 0)
            text_.Append(std::string_view(&c, 1));
    }
    return text.size();
}

// A declaration ("<!DOCTYPE gpx [ … ]>"): up to its ">", passing over its
// quoted strings and its internal subset, whose declarations and comments
// may hold any markup (an entity's text is no part of the document here).
std::size_t TGpxScanner::FeedDeclaration(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (declaration_.Ends(text[i])) {
            state_ = TState::Text;
            return i + 1;
        }
    }
    return text.size();
}

void TGpxScanner::EndTag(TPaddedView tag)
{
    if (!tag.empty() && tag[0] == '/') { // an end tag: only the depth matters
        if (inPoint_)
            EndElementInPoint();
        else if (lineKind_ != TLineKind::None)
            EndElementInLine();
        return;
    }
    StartTagEnded(tag);
}

void TGpxScanner::StartTagEnded(TPaddedView tag)
{
    const bool selfClosing = tagEnd_ == '/';
    const std::size_t nameLength = ElementNameLength(tag);
    std::string_view localName = tag.substr(0, nameLength);
    if (const std::size_t colon = localName.rfind(':'); colon != std::string_view::npos)
        localName.remove_prefix(colon + 1);

    if (!inPoint_) {
        // A point element without its position is any other element.
        if (const auto kind = PointKindOf(localName);
            kind && (StartPoint(tag.substr(nameLength), selfClosing, *kind) || selfClosing))
            return;
        StartElementOutsidePoints(localName, selfClosing);
        return;
    }
    if (selfClosing)
        return;
    if (++depth_ == 2) {
        field_ = localName == "ele"         ? TField::Altitude
            : localName == "name"           ? TField::Name
            : times_ && localName == "time" ? TField::Time
                                            : TField::None;
        rawText_.Clear();
        text_.Clear();
    }
}

// A trk or an rte begins a line context; inside it, each trkseg (of a trk)
// or the rte itself is a line, and its own "name" child names the lines.
[[gnu::noinline]] void TGpxScanner::StartElementOutsidePoints(std::string_view localName, bool selfClosing)
{
    if (selfClosing)
        return;
    if (lineKind_ == TLineKind::None) {
        if (localName == "trk" || localName == "rte") {
            lineKind_ = localName == "trk" ? TLineKind::Track : TLineKind::Route;
            lineDepth_ = 0;
            lineName_.clear();
            if (lineKind_ == TLineKind::Route)
                ++line_;
        }
        return;
    }
    if (++lineDepth_ != 1)
        return;
    if (localName == "trkseg" && lineKind_ == TLineKind::Track) {
        ++line_;
    } else if (localName == "name") {
        field_ = TField::LineName;
        fieldDepth_ = 0;
        rawText_.Clear();
        text_.Clear();
    }
}

[[gnu::noinline]] void TGpxScanner::EndElementInLine()
{
    if (lineDepth_ == 0) { // the trk or rte itself
        lineKind_ = TLineKind::None;
        return;
    }
    if (lineDepth_-- == 1 && field_ == TField::LineName) {
        KeepDecodedText();
        lineName_.assign(TrimXmlSpace(text_.Text()));
        field_ = TField::None;
        fieldDepth_ = 2;
    }
}

void TGpxScanner::EndElementInPoint()
{
    if (Collecting())
        EndField();
    if (depth_ == 2)
        field_ = TField::None;
    if (--depth_ == 0) {
        inPoint_ = false;
        point_.AltitudeText = altitudeText_;
        point_.Name = name_;
        point_.LineName = lineName_;
        if (!pointOutOfRange_)
            sink_.Add(point_);
    }
}

bool TGpxScanner::StartPoint(TPaddedView attributes, bool selfClosing, TGpxKind kind)
{
    TPaddedView latitude, longitude;
    bool haveLatitude = false, haveLongitude = false;
    ReadAttributes(attributes, 0, [&](std::string_view name, TPaddedView value) {
        if (name == "lat") {
            latitude = value;
            haveLatitude = true;
        } else if (name == "lon") {
            longitude = value;
            haveLongitude = true;
        }
    });
    if (!haveLatitude || !haveLongitude)
        return false;
    point_.Altitude = 0;
    point_.AltitudeText = {};
    point_.Name = {};
    point_.Time.reset();
    point_.Kind = kind;
    point_.Line = kind == TGpxKind::Waypoint ? 0 : line_;
    point_.Latitude = ParseAttributeNumber(latitude);
    point_.Longitude = ParseAttributeNumber(longitude);
    // XML Schema bounds them: a position beyond is no position, not a
    // coordinate of hundreds of digits.
    pointOutOfRange_ = std::abs(point_.Latitude) > 90 || std::abs(point_.Longitude) > 180;
    if (pointOutOfRange_) {
        const bool latitudeOut = std::abs(point_.Latitude) > 90;
        std::string attribute(latitudeOut ? "lat=\"" : "lon=\"");
        attribute += TrimXmlSpace(latitudeOut ? latitude : longitude);
        sink_.OutOfRange(attribute + '"');
    }
    altitudeText_.clear();
    name_.clear();
    field_ = TField::None;
    if (selfClosing) {
        point_.LineName = lineName_;
        if (!pointOutOfRange_)
            sink_.Add(point_);
        return true;
    }
    inPoint_ = true;
    depth_ = 1;
    return true;
}

void TGpxScanner::EndField()
{
    KeepDecodedText();
    const std::string_view text = TrimXmlSpace(text_.Text());
    if (field_ == TField::Name) {
        name_.assign(text);
    } else if (field_ == TField::Time) {
        point_.Time = ReadXmlDateTime(text); // a time that is none drops this point's time only
    } else if (!text.empty()) {              // an empty "ele" says nothing
        point_.Altitude = ParseNumber(text);
        altitudeText_.assign(text);
    }
    field_ = TField::None;
}

void ScanGpxDocument(TDecodedLines& lines, TGpxPointSink& sink, bool times)
{
    TGpxScanner scanner(sink, times);
    TPaddedView line;
    // With their line ends: a line end inside a tag or a name is a blank.
    while (lines.NextWithEnd(line))
        scanner.Feed(line);
}

std::vector<TGpxPosition> ScanGpxText(std::string_view text)
{
    TGpxPositionList list;
    TGpxScanner scanner(list);
    scanner.Feed(TLineCopy(text));
    return std::move(list.Points);
}

} // namespace wayfold
