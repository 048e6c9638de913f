#include "gpx2kml/gpx_scanner.h"

#include "runtime/byte_search.h"
#include "runtime/numbers.h"
#include "runtime/text_reader.h"

#include <charconv>
#include <cstring>

namespace wayfold {
namespace {

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view TrimXmlSpace(std::string_view text)
{
    while (!text.empty() && IsXmlSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsXmlSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// A number of an attribute or element, read as a line's is from a copy under
// the read-ahead rule: whatever followed it in the document, the copy ends it.
double ParseNumber(std::string_view text)
{
    constexpr std::size_t kShort = 24;
    if (text.size() > kShort)
        return ParseReal(text);
    char copy[kShort + kReadablePast] = {};
    std::memcpy(copy, text.data(), text.size());
    return ParseRealInLine(std::string_view(copy, text.size()));
}

bool IsPointElement(std::string_view localName)
{
    return localName == "trkpt" || localName == "rtept" || localName == "wpt";
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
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

} // namespace

void TGpxScanner::Keep(std::string& into, std::string_view text) const
{
    if (into.size() < kLongestKept)
        into.append(text.substr(0, kLongestKept - into.size()));
}

void TGpxScanner::Feed(std::string_view text)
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
            used = FeedSkip(text);
            break;
        }
        text.remove_prefix(used);
    }
}

// Text and the tags between it, in one loop while each tag ends in the piece.
std::size_t TGpxScanner::FeedText(std::string_view text)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* at = begin;
    for (;;) {
        const char* const open = FindFirstOf<'<'>(at, end);
        if (Collecting())
            Keep(rawText_, std::string_view(at, open - at));
        if (open == end)
            return text.size();
        if (Collecting()) { // references never run across markup
            AppendDecoded(text_, rawText_);
            rawText_.clear();
        }
        at = open + 1;
        if (at == end || *at == '!' || *at == '?') {
            state_ = TState::MarkupStart;
            markup_.clear();
            return at - begin;
        }
        StartTag();
        at += FeedTag(std::string_view(at, end - at));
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
            state_ = TState::Skip; // a declaration: DOCTYPE and the like
            skipUntil_ = ">";
            matched_ = 0;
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

std::size_t TGpxScanner::FeedTag(std::string_view text)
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
        Keep(tag_, text);
        return text.size();
    }
    state_ = TState::Text;
    if (tag_.empty()) { // the whole tag in this piece: read where it lies
        EndTag(std::string_view(begin, at - begin));
    } else {
        Keep(tag_, std::string_view(begin, at - begin));
        EndTag(tag_);
    }
    return at - begin + 1;
}

// Up to the end of a comment, processing instruction, declaration or CDATA
// section; a CDATA section's text goes to the field being read. The ends
// are "-->", "?>", ">" and "]]>": after a mismatch only a run of the first
// character ("--->", "]]]>") can still be part of one.
std::size_t TGpxScanner::FeedSkip(std::string_view text)
{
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
                Keep(text_, end.substr(0, 1));
            continue;
        }
        if (keep)
            Keep(text_, end.substr(0, matched_));
        matched_ = c == end[0] ? 1 : 0;
        if (keep && matched_ == 0)
            Keep(text_, std::string_view(&c, 1));
    }
    return text.size();
}

void TGpxScanner::EndTag(std::string_view tag)
{
    if (!tag.empty() && tag[0] == '/') { // an end tag: only the depth matters
        if (inPoint_)
            EndElementInPoint();
        return;
    }
    const bool selfClosing = tagEnd_ == '/';
    std::size_t nameLength = 0;
    while (nameLength < tag.size() && !IsXmlSpace(tag[nameLength]) && tag[nameLength] != '/')
        ++nameLength;
    std::string_view localName = tag.substr(0, nameLength);
    if (const std::size_t colon = localName.rfind(':'); colon != std::string_view::npos)
        localName.remove_prefix(colon + 1);

    if (!inPoint_) {
        if (IsPointElement(localName))
            StartPoint(tag.substr(nameLength), selfClosing);
        return;
    }
    if (selfClosing)
        return;
    if (++depth_ == 2) {
        field_ = localName == "ele" ? TField::Altitude : localName == "name" ? TField::Name : TField::None;
        rawText_.clear();
        text_.clear();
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
        sink_.Add(point_);
    }
}

void TGpxScanner::StartPoint(std::string_view attributes, bool selfClosing)
{
    std::string_view latitude, longitude;
    bool haveLatitude = false, haveLongitude = false;
    std::size_t i = 0;
    const auto skipSpace = [&] {
        while (i < attributes.size() && IsXmlSpace(attributes[i]))
            ++i;
    };
    for (;;) {
        skipSpace();
        const std::size_t nameStart = i;
        while (i < attributes.size() && !IsXmlSpace(attributes[i]) && attributes[i] != '=')
            ++i;
        const std::string_view name = attributes.substr(nameStart, i - nameStart);
        skipSpace();
        if (i >= attributes.size() || attributes[i] != '=')
            break;
        ++i;
        skipSpace();
        if (i >= attributes.size() || (attributes[i] != '"' && attributes[i] != '\''))
            break;
        const std::size_t close = attributes.find(attributes[i], i + 1);
        if (close == std::string_view::npos)
            break;
        const std::string_view value = attributes.substr(i + 1, close - i - 1);
        i = close + 1;
        if (name == "lat") {
            latitude = value;
            haveLatitude = true;
        } else if (name == "lon") {
            longitude = value;
            haveLongitude = true;
        }
    }
    if (!haveLatitude || !haveLongitude)
        return;
    point_ = TGpxPoint{};
    point_.Latitude = ParseNumber(TrimXmlSpace(latitude));
    point_.Longitude = ParseNumber(TrimXmlSpace(longitude));
    altitudeText_.clear();
    name_.clear();
    field_ = TField::None;
    if (selfClosing) {
        sink_.Add(point_);
        return;
    }
    inPoint_ = true;
    depth_ = 1;
}

void TGpxScanner::EndField()
{
    AppendDecoded(text_, rawText_);
    rawText_.clear();
    const std::string_view text = TrimXmlSpace(text_);
    if (field_ == TField::Name) {
        name_.assign(text);
    } else if (!text.empty()) { // an empty "ele" says nothing
        point_.Altitude = ParseNumber(text);
        altitudeText_.assign(text);
    }
    field_ = TField::None;
}

void ScanGpxDocument(TDecodedLines& lines, TGpxPointSink& sink)
{
    TGpxScanner scanner(sink);
    std::string_view line;
    // With their line ends: a line end inside a tag or a name is a blank.
    while (lines.NextWithEnd(line))
        scanner.Feed(line);
}

std::vector<TGpxPosition> ScanGpxText(std::string_view text)
{
    TGpxPositionList list;
    TGpxScanner scanner(list);
    scanner.Feed(text);
    return std::move(list.Points);
}

} // namespace wayfold
