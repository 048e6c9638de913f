#include "kml2pot/kml_scanner.h"

#include "runtime/byte_search.h"
#include "runtime/errors.h"
#include "runtime/numbers.h"
#include "runtime/text.h"
#include "runtime/text_reader.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace wayfold {
namespace {

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The first byte in [p, end) that is no white space, or `end`. The text is
// under the read-ahead rule, so that the short runs between tuples (a line's
// indentation, its CR LF) are looked at sixteen bytes at once.
[[gnu::always_inline]] inline const char* SkipXmlSpace(const char* p, const char* end)
{
#if defined(__SSE2__)
    if (p < end) {
        const unsigned others = ~byte_search::Matches<' ', '\t', '\r', '\n'>(p) & 0xFFFFu;
        if (others != 0) {
            const char* const found = p + std::countr_zero(others);
            return found < end ? found : end;
        }
        if (end - p <= 16)
            return end;
    }
#endif
    return FindFirstNotOf<' ', '\t', '\r', '\n'>(p, end);
}

// The common tuple where it stands in `text`: three plain decimals separated
// by commas, then white space, a fourth field's comma or (where `Markup`
// ends it) a "<". Its length, or 0 where the field by field reading must
// decide (a field may go on in the next piece); `third` is where its third
// value begins.
template <bool Markup>
[[gnu::always_inline]] inline std::size_t ReadCommonTuple(TPaddedView text, double (&values)[3], const char*& third)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
    for (int field = 0; field < 3; ++field) {
        third = p;
        const std::size_t length = ReadPlainDecimalInLine(text.From(p), '.', values[field]);
        p += length;
        if (length == 0 || p >= end)
            return 0;
        if (field < 2) {
            if (*p != ',')
                return 0;
            ++p;
        }
    }
    return *p == ',' || IsXmlSpace(*p) || (Markup && *p == '<') ? p - begin : 0;
}

// A reference's name, between its "&" and ";": what it stands for, appended
// to `out`; false where it is none that XML defines without a DOCTYPE.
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
    if (name.empty() || error != std::errc() || end != name.data() + name.size() || code == 0 || code > 0x10FFFF
        || (code >= 0xD800 && code <= 0xDFFF))
        return false;
    AppendUtf8(out, code);
    return true;
}

constexpr std::size_t kLongestReference = 12;  // "#x0010FFFF" and a little
constexpr std::size_t kLongestName = 16;       // longer than any position element's
constexpr std::size_t kLongestCoord = 1 << 16; // no document can make the scanner hold more

} // namespace

void TKmlCoordinateScanner::Feed(TPaddedView text)
{
    const char* p = text.begin();
    const char* const end = text.end();
    while (p < end) {
        switch (state_) {
        case TState::Text:
            p = FeedText(text, p);
            break;
        case TState::Reference:
            p = FeedReference(text, p);
            break;
        case TState::MarkupStart:
            p = FeedMarkupStart(text, p);
            break;
        case TState::Tag:
            p = FeedTag(text, p);
            break;
        case TState::Skip:
            p = FeedSkip(text, p);
            break;
        case TState::Declaration:
            p = FeedDeclaration(text, p);
            break;
        }
    }
    KeepField(); // the piece goes away
}

// Character data, up to the next markup or reference; and the tags after
// it that lie whole in this piece, as nearly all do.
[[gnu::always_inline]] inline const char* TKmlCoordinateScanner::FeedText(TPaddedView text, const char* at)
{
    const char* const end = text.end();
    for (;;) {
        if (position_ == TPosition::None) {
            at = FindFirstOf<'<'>(at, end);
        } else if (position_ == TPosition::Coordinates) {
            at = TupleText<true>(text, at);
        } else {
            const char* const run = FindFirstOf<'<', '&'>(at, end);
            AppendCoord(std::string_view(at, run - at));
            at = run;
        }
        if (at == end)
            return end;
        if (*at == '&') {
            state_ = TState::Reference;
            reference_.clear();
            return at + 1;
        }
        if (end - at < 2 || at[1] == '!' || at[1] == '?') {
            state_ = TState::MarkupStart;
            markup_.clear();
            return at + 1;
        }
        const bool endTag = at[1] == '/';
        const char* const name = at + (endTag ? 2 : 1);
        const char* const nameEnd = FindFirstOf<' ', '\t', '\r', '\n', '/', '>'>(name, end);
        if (nameEnd != end && *nameEnd == '>') { // a name alone, as most tags are
            named_ = PositionNamed(std::string_view(name, nameEnd - name));
            if (named_ != TPosition::None) {
                endTag_ = endTag;
                tagLast_ = 0;
                EndTag();
            }
            at = nameEnd + 1;
            continue;
        }
        StartTag(endTag);
        at = FeedTag(text, name);
        if (state_ != TState::Text)
            return at; // the tag goes on in the next piece
    }
}

// After an "&" in a position's text: a reference up to its ";", or, where
// none stands there, the "&" and what follows it as they are written.
const char* TKmlCoordinateScanner::FeedReference(TPaddedView text, const char* at)
{
    for (; at < text.end(); ++at) {
        const char c = *at;
        if (c == ';') {
            scratch_.clear();
            if (!DecodeReference(reference_, scratch_))
                scratch_ = "&" + reference_ + ";";
            state_ = TState::Text;
            PositionTextCopy(scratch_);
            return at + 1;
        }
        if (c == '<' || c == '&' || IsXmlSpace(c) || reference_.size() >= kLongestReference) {
            state_ = TState::Text;
            PositionTextCopy("&" + reference_);
            return at;
        }
        reference_ += c;
    }
    return at;
}

// After "<": a tag, or "<?", "<!--", "<![CDATA[" or another "<!" declaration.
const char* TKmlCoordinateScanner::FeedMarkupStart(TPaddedView text, const char* at)
{
    constexpr std::string_view kComment = "!--";
    constexpr std::string_view kCData = "![CDATA[";
    if (markup_.empty() && *at != '!') {
        if (*at == '?') {
            StartSkip("?>", false);
            return at + 1;
        }
        StartTag(*at == '/');
        return *at == '/' ? at + 1 : at;
    }
    for (; at < text.end(); ++at) {
        markup_ += *at;
        if (markup_ == kComment || markup_ == kCData) {
            StartSkip(markup_ == kCData ? "]]>" : "-->", markup_ == kCData);
            return at + 1;
        }
        if (!kComment.starts_with(markup_) && !kCData.starts_with(markup_)) {
            state_ = TState::Declaration; // DOCTYPE and the like
            declaration_ = {};
            return at; // the character read may be its ">"
        }
    }
    return at;
}

void TKmlCoordinateScanner::StartTag(bool endTag)
{
    state_ = TState::Tag;
    endTag_ = endTag;
    inName_ = true;
    namePending_ = false;
    name_.clear();
    nameTooLong_ = false;
    named_ = TPosition::None;
    tagLast_ = 0;
    quote_ = 0;
}

// A part of a name that runs on into the next piece: what follows its last
// colon is kept.
void TKmlCoordinateScanner::AppendName(std::string_view part)
{
    namePending_ = true;
    if (const std::size_t colon = part.rfind(':'); colon != std::string_view::npos) {
        name_.clear();
        nameTooLong_ = false;
        part.remove_prefix(colon + 1);
    }
    if (nameTooLong_ || name_.size() + part.size() > kLongestName)
        nameTooLong_ = true;
    else
        name_.append(part);
}

// A start or end tag: its name, then its attributes, whose quoted values may
// hold a ">", up to its ">".
const char* TKmlCoordinateScanner::FeedTag(TPaddedView text, const char* at)
{
    const char* const end = text.end();
    if (inName_) {
        const char* const nameEnd = FindFirstOf<' ', '\t', '\r', '\n', '/', '>'>(at, end);
        const std::string_view part(at, nameEnd - at);
        if (nameEnd != at)
            tagLast_ = nameEnd[-1];
        at = nameEnd;
        if (at == end) {
            AppendName(part);
            return end;
        }
        inName_ = false;
        if (!namePending_) { // the whole name in this piece, as nearly always
            named_ = PositionNamed(part);
        } else {
            AppendName(part);
            named_ = nameTooLong_ ? TPosition::None : PositionNamed(name_);
        }
    }
    for (;;) {
        if (quote_ != 0) {
            const void* close = std::memchr(at, quote_, end - at);
            if (!close)
                return end;
            at = static_cast<const char*>(close) + 1;
            tagLast_ = quote_;
            quote_ = 0;
            continue;
        }
        const char* const found = FindFirstOf<'"', '\'', '>'>(at, end);
        if (found != at)
            tagLast_ = found[-1];
        if (found == end)
            return end;
        if (*found == '>') {
            state_ = TState::Text;
            EndTag();
            return found + 1;
        }
        quote_ = *found;
        at = found + 1;
    }
}

// The position element a name names by its local name (after its last
// colon), in any ASCII case. Its last letter turns nearly every other name
// away at once.
TKmlCoordinateScanner::TPosition TKmlCoordinateScanner::PositionNamed(std::string_view name)
{
    if (name.empty())
        return TPosition::None;
    const auto named = [&](std::string_view localName) {
        const std::size_t n = name.size(), length = localName.size();
        return n >= length && (n == length || name[n - length - 1] == ':')
            && EqualsIgnoringAsciiCase(name.substr(n - length), localName);
    };
    switch (name.back() | 0x20) {
    case 's':
        return named("coordinates") ? TPosition::Coordinates : TPosition::None;
    case 'd':
        return named("coord") ? TPosition::Coord : TPosition::None;
    default:
        return TPosition::None;
    }
}

void TKmlCoordinateScanner::EndTag()
{
    if (named_ == TPosition::None)
        return;
    if (position_ == TPosition::None) {
        if (endTag_ || tagLast_ == '/')
            return; // an empty element holds no position
        position_ = named_;
        tuple_ = TTuple::Between;
        fields_ = 0;
        fieldError_.clear();
        field_.clear();
        fieldInPiece_ = {};
        fieldValueKnown_ = false;
        elementError_.clear();
        coord_.clear();
    } else if (endTag_ && named_ == position_) {
        if (position_ == TPosition::Coordinates)
            EndCoordinates();
        else
            EndCoord();
        position_ = TPosition::None;
    }
}

void TKmlCoordinateScanner::StartSkip(std::string_view until, bool cdata)
{
    state_ = TState::Skip;
    skipUntil_ = until;
    matched_ = 0;
    cdata_ = cdata;
}

// Up to the end of a comment, processing instruction or CDATA section; a
// CDATA section's text is a position's character data. The ends are "-->",
// "?>" and "]]>": after a mismatch only a run of the first character
// ("--->", "]]]>") can still be part of one.
const char* TKmlCoordinateScanner::FeedSkip(TPaddedView text, const char* at)
{
    const bool keep = cdata_ && position_ != TPosition::None;
    const char* const end = text.end();
    const char first = skipUntil_[0];
    while (at < end) {
        if (matched_ == 0) { // leap to the next candidate
            const void* next = std::memchr(at, first, end - at);
            const char* const candidate = next ? static_cast<const char*>(next) : end;
            if (keep && candidate != at)
                PositionText(text.Part(at, candidate - at));
            at = candidate;
            if (at == end)
                break;
        }
        const char c = *at;
        if (c == skipUntil_[matched_]) {
            ++at;
            if (++matched_ == skipUntil_.size()) {
                state_ = TState::Text;
                return at;
            }
            continue;
        }
        if (c == first) { // "]]]": the first "]" was text, and the last two may end it
            if (keep)
                PositionTextCopy(skipUntil_.substr(0, 1));
            ++at;
            continue;
        }
        if (keep)
            PositionTextCopy(skipUntil_.substr(0, matched_));
        matched_ = 0;
    }
    return end;
}

// A declaration ("<!DOCTYPE kml [ … ]>"): up to its ">", passing over its
// quoted strings and its internal subset, whose declarations and comments
// may hold any markup (an entity's text is no part of the document here).
const char* TKmlCoordinateScanner::FeedDeclaration(TPaddedView text, const char* at)
{
    for (; at < text.end(); ++at) {
        if (declaration_.Ends(*at)) {
            state_ = TState::Text;
            return at + 1;
        }
    }
    return at;
}

void TKmlCoordinateScanner::PositionText(TPaddedView run)
{
    if (position_ == TPosition::Coordinates) {
        TupleText<false>(run, run.begin()); // CDATA or a reference's text: its "<" and "&" are text
    } else {
        AppendCoord(run);
    }
}

void TKmlCoordinateScanner::AppendCoord(std::string_view text)
{
    if (coord_.size() < kLongestCoord)
        coord_.append(text.data(), std::min(text.size(), kLongestCoord - coord_.size()));
}

void TKmlCoordinateScanner::PositionTextCopy(std::string_view text)
{
    std::string copy(text);
    PositionText(KeepReadAhead(copy));
    KeepField(); // the copy goes now
}

// A coordinates element's character data from `at`, up to the next "<" or
// "&" (returned) where they are `Markup`, or the end of `text`. Nearly every
// tuple is three plain decimals followed by white space: read where it
// stands.
template <bool Markup>
const char* TKmlCoordinateScanner::TupleText(TPaddedView text, const char* at)
{
    const char* p = at;
    const char* const end = text.end();
    while (p < end) {
        const char c = *p;
        if (IsXmlSpace(c)) {
            if (tuple_ == TTuple::InField) {
                EndField();
                tuple_ = TTuple::AfterField;
            }
            p = SkipXmlSpace(p + 1, end);
            continue;
        }
        if (Markup && (c == '<' || c == '&'))
            return p;
        if (tuple_ == TTuple::AfterField) {
            if (c == ',') { // white space before a comma: the tuple goes on
                tuple_ = TTuple::AfterComma;
                ++p;
                continue;
            }
            if (fields_ >= 3 && fieldError_.empty() && elementError_.empty()) { // the common tuple ends
                altitude_ = values_[2];
                sink_.Add({values_[1], values_[0], altitude_});
                tuple_ = TTuple::Between;
                fields_ = 0;
            } else {
                EndTuple();
            }
        }
        if (tuple_ == TTuple::Between && elementError_.empty()) {
            const char* third;
            if (const std::size_t length = ReadCommonTuple<Markup>(text.From(p), values_, third)) {
                p += length;
                if (Markup && *p == '<') { // markup may go on with the altitude: its value so far is known
                    fields_ = 2;
                    fieldInPiece_ = text.Part(third, p - third);
                    fieldValueKnown_ = true;
                    tuple_ = TTuple::InField;
                    return p;
                }
                fields_ = 3;
                tuple_ = TTuple::AfterField; // a fourth field's comma goes on with it
                continue;
            }
        }
        // Field by field: each comma ends one.
        const char* const stop = Markup ? FindFirstOf<' ', '\t', '\r', '\n', '<', '&'>(p + 1, end)
                                        : FindFirstOf<' ', '\t', '\r', '\n'>(p + 1, end);
        while (p < stop) {
            const char* const comma = std::find(p, stop, ',');
            if (comma != p)
                AppendToField(text.Part(p, comma - p));
            if (comma == stop) {
                tuple_ = TTuple::InField;
                break;
            }
            EndField(); // an empty one too: "139.1,,10"
            tuple_ = TTuple::AfterComma;
            p = comma + 1;
        }
        p = stop;
    }
    return end;
}

// Only a field that is read is kept: the first three of a tuple whose
// fields so far are numbers.
void TKmlCoordinateScanner::AppendToField(TPaddedView part)
{
    if (fields_ >= 3 || !fieldError_.empty() || !elementError_.empty())
        return;
    fieldValueKnown_ = false;
    if (field_.empty() && fieldInPiece_.empty()) {
        fieldInPiece_ = part;
        return;
    }
    KeepField();
    KeepFieldText(part);
}

void TKmlCoordinateScanner::KeepField()
{
    if (!fieldInPiece_.empty()) {
        KeepFieldText(fieldInPiece_);
        fieldInPiece_ = {};
    }
}

// No number is this long: a longer field is cut, and refused.
void TKmlCoordinateScanner::KeepFieldText(std::string_view text)
{
    constexpr std::size_t kLongestField = 1 << 16;
    if (field_.size() + text.size() > kLongestField) {
        text = text.substr(0, kLongestField - std::min(field_.size(), kLongestField));
        fieldCut_ = true;
    }
    field_.append(text);
}

// A field ends, at a comma or white space: the first three are read, and
// the first that is no number is remembered, raised only if the tuple turns
// out to be one (a lone value is none).
void TKmlCoordinateScanner::EndField()
{
    const int index = fields_++;
    if (index < 3 && fieldError_.empty() && elementError_.empty() && !fieldValueKnown_) {
        TPaddedView text = fieldInPiece_;
        if (!field_.empty()) {
            KeepField();
            text = KeepReadAhead(field_);
        }
        try {
            if (fieldCut_)
                ThrowRealConversionError(text);
            values_[index] = ParseRealInLine(text);
        } catch (const ConversionError& error) {
            fieldError_ = error.what();
        }
    }
    field_.clear();
    fieldInPiece_ = {};
    fieldCut_ = false;
    fieldValueKnown_ = false;
}

// A tuple ends: with a longitude and a latitude it is a point. A comma at
// its end left no field open, and is passed over.
void TKmlCoordinateScanner::EndTuple()
{
    if (tuple_ == TTuple::InField)
        EndField();
    if (fields_ >= 2 && elementError_.empty()) {
        if (!fieldError_.empty()) {
            elementError_ = fieldError_; // raised if the element's end tag comes
        } else {
            if (fields_ >= 3)
                altitude_ = values_[2];
            sink_.Add({values_[1], values_[0], altitude_});
        }
    }
    tuple_ = TTuple::Between;
    fields_ = 0;
    fieldError_.clear();
}

void TKmlCoordinateScanner::EndCoordinates()
{
    if (tuple_ != TTuple::Between)
        EndTuple();
    if (!elementError_.empty())
        throw ConversionError(elementError_);
    sink_.Commit();
}

// A coord element's text: its first two or three values are a point; a text
// of fewer gives none.
void TKmlCoordinateScanner::EndCoord()
{
    std::string_view rest = coord_;
    std::string_view values[3];
    int count = 0;
    while (count < 3) {
        const std::size_t start = rest.find_first_not_of(" \t\r\n");
        if (start == std::string_view::npos)
            break;
        rest.remove_prefix(start);
        const std::size_t length = std::min(rest.find_first_of(" \t\r\n"), rest.size());
        values[count++] = rest.substr(0, length);
        rest.remove_prefix(length);
    }
    if (count < 2)
        return;
    const double longitude = ParseReal(values[0]);
    const double latitude = ParseReal(values[1]);
    if (count == 3)
        altitude_ = ParseReal(values[2]);
    sink_.Add({latitude, longitude, altitude_});
    sink_.Commit();
}

namespace {

class TVectorSink : public TKmlPointSink {
public:
    std::vector<TKmlPoint> Points;
    void Add(const TKmlPoint& point) override { Points.push_back(point); }
    void Commit() override { committed_ = Points.size(); }
    void Rollback() override { Points.resize(committed_); }

private:
    std::size_t committed_ = 0;
};

} // namespace

void ScanKmlCoordinates(TDecodedLines& lines, TKmlPointSink& sink)
{
    TKmlCoordinateScanner scanner(sink);
    TPaddedView line;
    while (lines.NextWithEnd(line))
        scanner.Feed(line);
    scanner.Finish();
}

std::vector<TKmlPoint> ScanKmlCoordinates(const std::string& path, const TCodePage& codePage)
{
    TVectorSink sink;
    TTextReader input(path, KmlReading({}));
    TFileCodePage fixed = TFileCodePage::Fixed(codePage);
    TDecodedLines lines(input, fixed);
    ScanKmlCoordinates(lines, sink);
    return std::move(sink.Points);
}

std::vector<TKmlPoint> ScanKmlText(std::string_view document, std::size_t piece)
{
    TVectorSink sink;
    TKmlCoordinateScanner scanner(sink);
    if (piece == 0)
        piece = document.size();
    for (std::size_t at = 0; at < document.size(); at += piece)
        scanner.Feed(TLineCopy(document.substr(at, piece)));
    scanner.Finish();
    return std::move(sink.Points);
}

} // namespace wayfold
