#include "kml2pot/kml_scanner.h"

#include "conversion/conversion_host.h"
#include "runtime/byte_search.h"
#include "runtime/errors.h"
#include "runtime/numbers.h"
#include "runtime/text.h"
#include "runtime/text_reader.h"

#include <algorithm>
#include <array>
#include <memory>

namespace wayfold {
namespace {

enum TCharClass : unsigned char { kOrdinary, kOpen, kClose, kSeparator };

constexpr std::array<TCharClass, 256> MakeClasses()
{
    std::array<TCharClass, 256> classes{};
    classes['<'] = kOpen;
    classes['>'] = kClose;
    classes[' '] = kSeparator;
    classes['\t'] = kSeparator;
    classes['\n'] = kSeparator;
    return classes;
}
constexpr std::array<TCharClass, 256> kClasses = MakeClasses();

TCharClass ClassOf(char c) { return kClasses[static_cast<unsigned char>(c)]; }

// Tokens of 5 UTF-16 code units or fewer are passed over.
bool IsLongEnough(std::string_view token)
{
    if (token.size() <= 5)
        return false;
    return token.size() > 15 || Utf16Length(token) > 5; // 16 bytes hold at least 6 units
}

std::string_view TrimControls(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20)
        text.remove_suffix(1);
    return text;
}

// The common tuple as the token stands: three plain decimals, then the
// token's end, a CR LF line's CR or a fourth field (which is not read). False
// where the general reading must decide.
bool ReadCommonTuple(TPaddedView token, double& longitude, double& latitude, double& altitude)
{
    const char* p = token.data();
    const char* const end = p + token.size();
    double values[3];
    for (int field = 0; field < 3; ++field) {
        const std::size_t length = ReadPlainDecimalInLine(token.From(p), '.', values[field]);
        p += length;
        if (length == 0 || p > end)
            return false;
        if (field < 2) {
            if (p == end || *p != ',')
                return false;
            ++p;
        }
    }
    if (p != end && !(*p == ',' || (*p == '\r' && p + 1 == end)))
        return false;
    longitude = values[0];
    latitude = values[1];
    altitude = values[2];
    return true;
}

// Sets the holder of each value the tuple holds (longitude, latitude,
// altitude); fields after the third are ignored.
void ReadCoordinateTuple(TPaddedView token, double& longitude, double& latitude, double& altitude)
{
    if (ReadCommonTuple(token, longitude, latitude, altitude))
        return;
    const std::string_view tuple = TrimControls(token);
    double* const holders[] = {&longitude, &latitude, &altitude};
    std::size_t fieldStart = 0;
    for (double* holder : holders) {
        if (fieldStart > tuple.size())
            break; // the tuple ended with the field before
        const std::size_t comma = std::min(tuple.find(',', fieldStart), tuple.size());
        *holder = ParseReal(tuple.substr(fieldStart, comma - fieldStart));
        fieldStart = comma + 1;
    }
}

} // namespace

TKmlCoordinateScanner::TKmlCoordinateScanner(TKmlPointSink& sink, TReplay replay)
    : sink_(sink), replay_(std::move(replay))
{
}

void TKmlCoordinateScanner::EndToken()
{
    TPaddedView token = tokenInPiece_;
    if (!token_.empty()) {
        token_.append(tokenInPiece_);
        token = KeepReadAhead(token_);
    }
    tokenInPiece_ = {};
    if (!failed_ && IsLongEnough(token)) {
        try {
            ReadCoordinateTuple(token, longitude_, latitude_, altitude_);
            sink_.Add({latitude_, longitude_, altitude_});
        } catch (const ConversionError& error) {
            // Raised only if a ">" comes to split this text; the end of the
            // file may cut it off first.
            pendingError_ = error.what();
            failed_ = true;
        }
    }
    token_.clear();
}

void TKmlCoordinateScanner::Split(TTextPosition at)
{
    EndToken(); // the space appended at every split ends the last token
    if (failed_)
        throw ConversionError(pendingError_);
    if (splitInElement_) {
        // Every token since the element opened is given again, from the
        // holders as the last split left them.
        sink_.Rollback();
        longitude_ = committedLongitude_;
        latitude_ = committedLatitude_;
        altitude_ = committedAltitude_;
        ReplayElement(at);
    }
    splitInElement_ = true;
    sink_.Commit();
    committedLongitude_ = longitude_;
    committedLatitude_ = latitude_;
    committedAltitude_ = altitude_;
}

void TKmlCoordinateScanner::ReplayElement(TTextPosition to)
{
    // The element's text as the loop collected it: characters inside tags are
    // left out, and every ">" ends a token.
    bool inTag = false;
    auto piece = [&](std::string_view text) {
        for (const char c : text) {
            switch (ClassOf(c)) {
            case kOpen:
                inTag = true;
                break;
            case kClose:
                inTag = false;
                EndToken();
                break;
            case kSeparator:
                if (!inTag)
                    EndToken();
                break;
            case kOrdinary:
                if (!inTag)
                    token_ += c;
                break;
            }
        }
    };
    token_.clear();
    tokenInPiece_ = {};
    replay_(elementStart_, to, piece);
    EndToken();
}

void TKmlCoordinateScanner::Finish() { sink_.Rollback(); }

// A gx:coord element's text, ended by the next tag: its first two or three
// numbers are a point, confirmed at once; a text of fewer gives none.
void TKmlCoordinateScanner::EndTrackCoordinate()
{
    inTrackCoordinate_ = false;
    double* const holders[] = {&longitude_, &latitude_, &altitude_};
    std::string_view rest = trackCoordinate_;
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
    for (int i = 0; i < count; ++i)
        *holders[i] = ParseReal(values[i]);
    sink_.Add({latitude_, longitude_, altitude_});
    sink_.Commit();
    committedLongitude_ = longitude_;
    committedLatitude_ = latitude_;
    committedAltitude_ = altitude_;
}

void TKmlCoordinateScanner::Feed(TPaddedView text, std::uint64_t lineOffset)
{
    const char* const begin = text.data();
    const char* p = begin;
    const char* const end = p + text.size();
    while (p < end) {
        const char c = *p;
        switch (ClassOf(c)) {
        case kOpen:
            if (inTrackCoordinate_)
                EndTrackCoordinate();
            inTag_ = true;
            tagText_.assign(1, '<');
            ++p;
            continue;
        case kClose:
            tagText_ += '>';
            inTag_ = false;
            if (inCoordinates_)
                Split({lineOffset, static_cast<std::size_t>(p - begin)});
            if (EqualsIgnoringAsciiCase(tagText_, "<coordinates>")) {
                inCoordinates_ = true;
                token_.clear();
                tokenInPiece_ = {};
                elementStart_ = {lineOffset, static_cast<std::size_t>(p + 1 - begin)};
                splitInElement_ = false;
            } else if (EqualsIgnoringAsciiCase(tagText_, "</coordinates>")) {
                inCoordinates_ = false;
            } else if (!inCoordinates_ && EqualsIgnoringAsciiCase(tagText_, "<gx:coord>")) {
                inTrackCoordinate_ = true;
                trackCoordinate_.clear();
            }
            ++p;
            continue;
        case kSeparator:
            if (!inTag_ && inCoordinates_) {
                if (!tokenInPiece_.empty() || !token_.empty())
                    EndToken();
                // The empty tokens between further separators are passed over.
                p = FindFirstNotOf<' ', '\t', '\n'>(p + 1, end);
                continue;
            }
            break;
        case kOrdinary:
            break;
        }
        // A run of characters that neither open nor close a tag.
        if (inTag_) {
            const char* const run = FindFirstOf<'<', '>'>(p + 1, end);
            if (tagText_.size() < 16)
                tagText_.append(p, std::min<std::size_t>(run - p, 16));
            p = run;
        } else if (inTrackCoordinate_) {
            const char* const run = FindFirstOf<'<'>(p, end);
            constexpr std::size_t kLongest = 1 << 16; // no document can make the scanner hold more
            if (trackCoordinate_.size() < kLongest)
                trackCoordinate_.append(p, std::min<std::size_t>(run - p, kLongest - trackCoordinate_.size()));
            p = run;
        } else if (inCoordinates_) {
            const char* const run = FindFirstOf<'<', '>', ' ', '\t', '\n'>(p + 1, end);
            tokenInPiece_ = text.Part(p, run - p); // a token is one run: the run ends it
            p = run;
        } else {
            p = FindFirstOf<'<', '>'>(p + 1, end);
        }
    }
    // The piece goes away: keep what of the token it held.
    if (!tokenInPiece_.empty()) {
        token_.append(tokenInPiece_);
        tokenInPiece_ = {};
    }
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

void ScanKmlCoordinates(TDecodedLines& lines, TKmlPointSink& sink, const std::function<bool()>& stopRequested)
{
    // The replay reads the element again with a reader of its own over the
    // same open file, so that the main one keeps its place; it cuts a long
    // line into the same pieces, and decodes them as the main one did. The
    // replays of one element can write far more than the document holds, so
    // each piece answers a stop.
    std::unique_ptr<TTextReader> again;
    auto replay = [&](TTextPosition from, TTextPosition to, const std::function<void(std::string_view)>& piece) {
        if (!again)
            again = std::make_unique<TTextReader>(lines.Input().File(), KmlReading(TTextReading{1 << 16, {}}));
        again->Seek(from.LineOffset);
        std::string scratch;
        TPaddedView raw;
        std::size_t skip = from.Index;
        while (again->ReadLineWithEnd(raw)) {
            if (stopRequested && stopRequested())
                throw TConversionStopped{};
            const std::string_view text = lines.DecodeAgain(raw, scratch);
            const bool last = again->LineOffset() == to.LineOffset;
            const std::size_t stop = last ? to.Index : text.size();
            piece(text.substr(skip, stop - skip));
            skip = 0;
            if (last)
                break;
        }
    };
    TKmlCoordinateScanner scanner(sink, replay);
    TPaddedView line;
    while (lines.NextWithEnd(line))
        scanner.Feed(line, lines.Input().LineOffset());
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

std::vector<TKmlPoint> ScanKmlText(std::string_view document)
{
    const TLineCopy copy(document);
    const TPaddedView text = copy;
    TVectorSink sink;
    auto replay = [&](TTextPosition from, TTextPosition to, const std::function<void(std::string_view)>& piece) {
        piece(text.substr(from.Index, to.Index - from.Index));
    };
    TKmlCoordinateScanner scanner(sink, replay);
    scanner.Feed(text, 0);
    scanner.Finish();
    return std::move(sink.Points);
}

} // namespace wayfold
