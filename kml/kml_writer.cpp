#include "kml/kml_writer.h"

#include "runtime/fixed_format.h"
#include "runtime/text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <utility>
#include <memory>
#include <vector>

namespace wayfold {
namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
constexpr std::string_view kKml20 = "     <kml xmlns=\"http://earth.google.com/kml/2.0\">\r\n";
constexpr std::string_view kKml22 =
    "     <kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\r\n";
constexpr std::string_view kFolderStart =
    "        <Folder>\r\n"
    "          <name>\r\n";

// Closes the name element that either kHeadStart or kLineHeadStart leaves open, so it serves both
// the folder and a line's placemark.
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

constexpr std::string_view kTrackHeadEnd =
    "    <gx:Track>\r\n"
    "      <altitudeMode>relativeToGround</altitudeMode>\r\n";
constexpr std::string_view kTrackTail =
    "    </gx:Track>\r\n"
    "</Placemark>\r\n";

// The scratch file is written and read in pieces of about this size; its
// records hold about a quarter of that (a little more: no text is split).
constexpr std::size_t kSpoolPiece = 1 << 18;
constexpr std::size_t kRecordText = kSpoolPiece / 4; // what the writer's blocks are made room for
// A track's passes read a record's header and a little past it with each
// record they want, so that the records between are skipped unread.
constexpr std::size_t kTrackReadAhead = 4096;

void AppendName(std::string& out, std::string_view baseName)
{
    out += "             ";
    AppendXmlText(out, baseName);
    out += "\r\n";
}

// "lon,lat,alt": 8, 8 and 1 decimals, written at `out` (room for
// kTripleLength characters); returns the end.
constexpr std::size_t kTripleLength = 3 * kMaxFixedLength + 2;
// The same, telling where its commas went (a track's coordinate has blanks there).
char* WriteTriple(char* out, const TTrackPoint& point, TKmlDocument::TTripleCommas& commas)
{
    const char* const start = out;
    out = FormatFixed(out, point.Longitude, 8);
    commas.First = static_cast<std::size_t>(out - start);
    *out++ = ',';
    out = FormatFixed(out, point.Latitude, 8);
    commas.Second = static_cast<std::size_t>(out - start);
    *out++ = ',';
    return FormatFixed(out, point.Altitude, 1);
}

char* WriteTriple(char* out, const TTrackPoint& point)
{
    // KML puts longitude first: latitude 48.1, longitude 11.5 and altitude 520 give
    // "11.50000000,48.10000000,520.0".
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

void AppendLength(std::string& out, std::size_t length)
{
    out += static_cast<char>(length & 0xff);
    out += static_cast<char>((length >> 8) & 0xff);
    out += static_cast<char>((length >> 16) & 0xff);
}

// Reads the scratch file's records from an offset on, in pieces.
class TSpoolReader {
public:
    // `readAhead`: how far past the bytes it needs it reads; by default as
    // far as its buffer holds.
    TSpoolReader(TReadFile& file, std::uint64_t offset, std::size_t readAhead = 2 * kSpoolPiece)
        : file_(file), offset_(offset), size_(2 * kSpoolPiece), readAhead_(readAhead), buffer_(new char[size_])
    {
    }

    // The next record's kind and text; false at the end.
    bool Next(char& kind, std::string_view& text)
    {
        if (!Have(4))
            return false;
        kind = buffer_[at_];
        const std::size_t length = Length();
        if (!Have(4 + length))
            return false;
        text = std::string_view(buffer_.get() + at_ + 4, length);
        at_ += 4 + length;
        return true;
    }
    // The next record of `wanted` kind before `end`: the others are passed
    // over, and those not yet read are not read at all (a track's passes
    // want a fraction of the records they cross).
    bool NextOf(char wanted, std::uint64_t end, std::string_view& text)
    {
        char kind;
        while (Offset() < end) {
            if (!Have(4))
                return false;
            kind = buffer_[at_];
            const std::size_t length = Length();
            if (kind == wanted)
                return Next(kind, text);
            const std::size_t record = 4 + length;
            if (record <= end_ - at_) {
                at_ += record;
                continue;
            }
            offset_ += record - (end_ - at_);
            at_ = end_ = 0;
        }
        return false;
    }
    // Where the next record begins.
    std::uint64_t Offset() const { return offset_ - (end_ - at_); }

private:
    std::size_t Length() const
    {
        const auto byte = [&](std::size_t i) {
            return static_cast<std::size_t>(static_cast<unsigned char>(buffer_[at_ + i]));
        };
        return byte(1) | byte(2) << 8 | byte(3) << 16;
    }

    bool Have(std::size_t bytes)
    {
        while (end_ - at_ < bytes) {
            std::memmove(buffer_.get(), buffer_.get() + at_, end_ - at_);
            end_ -= at_;
            at_ = 0;
            if (size_ < bytes) { // a record larger than any the writer makes
                std::unique_ptr<char[]> larger(new char[bytes]);
                std::memcpy(larger.get(), buffer_.get(), end_);
                buffer_ = std::move(larger);
                size_ = bytes;
            }
            const std::size_t room = std::min(size_ - end_, bytes - end_ + readAhead_);
            const std::size_t got = file_.ReadAt(offset_, buffer_.get() + end_, room);
            if (got == 0)
                return false;
            end_ += got;
            offset_ += got;
        }
        return true;
    }

    TReadFile& file_;
    std::uint64_t offset_;
    std::size_t size_;
    std::size_t readAhead_;
    std::unique_ptr<char[]> buffer_; // not cleared first: it is always read into before it is looked at
    std::size_t at_ = 0;
    std::size_t end_ = 0;
};

} // namespace

void TKmlDocument::WriteHead(std::string_view baseName)
{
    WriteFolderHead(baseName);
    if (form_ == TDisplayForm::Line)
        BeginLine(baseName);
}

void TKmlDocument::WriteFolderHead(std::string_view baseName)
{
    if (times_) { // written at the tail, with the span
        headName_.assign(baseName);
        scratch_.emplace(out_.Path(), out_.Path());
        return;
    }
    std::string& head = text_;
    head.assign(kDeclaration);
    head += kKml20;
    head += kFolderStart;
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
    Write(head);
    lineOpen_ = true;
    if (times_) {
        FlushRecords();
        line_ = {std::string(name), spooled_ + spool_.size()};
    }
}

void TKmlDocument::EndLine()
{
    if (!lineOpen_)
        return;
    Write(kLineTail);
    lineOpen_ = false;
    if (times_ && line_.HasTime) {
        // Where the line's records begin, then its name: the writer keeps
        // nothing of the lines that have ended.
        FlushRecords();
        std::string end(sizeof line_.Begin, '\0');
        std::memcpy(end.data(), &line_.Begin, sizeof line_.Begin);
        end += line_.Name;
        AddRecord(TRecord::LineEnd, end);
    }
}

void TKmlDocument::Write(std::string_view text)
{
    if (!times_) {
        out_.Write(text);
        return;
    }
    if (text.size() > TBlock::kLargestPiece) { // a record of its own, after what came before
        FlushRecords();
        AddRecord(TRecord::Body, text);
        return;
    }
    char* const end = body_.End();
    std::memcpy(end, text.data(), text.size());
    body_.SetEnd(end + text.size());
    if (body_.Text().size() >= kRecordText)
        FlushRecords();
}

// A small record joins the others on their way to the file; a large one
// goes there as it is, not copied once more.
void TKmlDocument::AddRecord(TRecord kind, std::string_view text)
{
    spool_ += static_cast<char>(kind);
    AppendLength(spool_, text.size());
    if (text.size() < kSpoolPiece / 16) {
        spool_ += text;
        return;
    }
    FlushSpool();
    scratch_->Write(text);
    spooled_ += text.size();
}

void TKmlDocument::FlushRecords()
{
    for (auto [kind, block] :
         {std::pair{TRecord::Body, &body_}, {TRecord::Whens, &whens_}, {TRecord::Coords, &coords_}}) {
        if (!block->Text().empty())
            AddRecord(kind, block->Text());
        block->Clear();
    }
    if (spool_.size() >= kSpoolPiece)
        FlushSpool();
}

void TKmlDocument::FlushSpool()
{
    scratch_->Write(spool_);
    spooled_ += spool_.size();
    spool_.clear();
}

void TKmlDocument::NoteTime(const TTrackTime& time)
{
    // Most times are later than the first and the last by whole seconds:
    // told by the seconds alone, the fractions compared only where they tie.
    if (!firstTime_ || (time.Seconds <= firstTime_->Seconds && time < *firstTime_))
        firstTime_ = time;
    if (!lastTime_ || (time.Seconds >= lastTime_->Seconds && *lastTime_ < time))
        lastTime_ = time;
}

void TKmlDocument::AppendTime(std::string& out, const TTrackTime& time)
{
    char text[kMaxTimeText];
    out.append(text, timeText_.Format(text, time));
}

// A timed position of the open line, for its track: its "when" and its
// "lon lat alt", the line's triple with blanks for its commas.
void TKmlDocument::AddTimed(const TTrackTime& time, std::string_view triple, const TTripleCommas& commas)
{
    NoteTime(time);
    line_.HasTime = true;
    // Formatted where they stay: each block has room for a position more.
    static_assert(kRecordText == TBlock::kHolds);
    char* end = whens_.End();
    std::memcpy(end, "      <when>", 12);
    end = timeText_.Format(end + 12, time);
    std::memcpy(end, "</when>\r\n", 9);
    whens_.SetEnd(end + 9);
    end = coords_.End();
    std::memcpy(end, "      <gx:coord>", 16);
    end += 16;
    std::memcpy(end, triple.data(), triple.size());
    end[commas.First] = ' ';
    end[commas.Second] = ' ';
    end += triple.size();
    std::memcpy(end, "</gx:coord>\r\n", 13);
    coords_.SetEnd(end + 13);
    if (whens_.Text().size() >= kRecordText || coords_.Text().size() >= kRecordText)
        FlushRecords();
}

void TKmlDocument::AppendTimeStamp(std::string& line, const TTrackPoint& point)
{
    if (!times_ || !point.Time)
        return;
    NoteTime(*point.Time);
    line += "<TimeStamp><when>";
    AppendTime(line, *point.Time);
    line += "</when></TimeStamp> ";
}

void TKmlDocument::WritePoint(const TTrackPoint& point)
{
    if (form_ == TDisplayForm::Line) { // the common record: no string to build
        ++pointCount_;
        constexpr std::string_view kIndent = "        ";
        char text[kIndent.size() + kTripleLength + 2];
        std::memcpy(text, kIndent.data(), kIndent.size());
        if (!times_) {
            char* end = WriteTriple(text + kIndent.size(), point);
            *end++ = '\r';
            *end++ = '\n';
            out_.Write(std::string_view(text, end - text));
            return;
        }
        TTripleCommas commas;
        char* end = WriteTriple(text + kIndent.size(), point, commas);
        *end++ = '\r';
        *end++ = '\n';
        Write(std::string_view(text, end - text));
        if (point.Time && lineOpen_)
            AddTimed(*point.Time, std::string_view(text + kIndent.size(), end - 2 - (text + kIndent.size())), commas);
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
    line += " </name> ";
    AppendTimeStamp(line, point);
    line += "<styleUrl>#msn_placemark_circle</styleUrl> <Point> <coordinates> ";
    AppendTriple(line, point);
    line += " </coordinates> </Point> </Placemark>\r\n";
    Write(line);
}

void TKmlDocument::WriteTail()
{
    EndLine();
    if (!times_) {
        out_.Write(kTail);
        return;
    }
    Write(kTail);
    FlushRecords();
    FlushSpool();
    WriteTimedDocument();
}

void TKmlDocument::WriteTimedDocument()
{
    // A document without a time is the one written without the option.
    std::string& head = text_;
    head.assign(kDeclaration);
    head += firstTime_ ? kKml22 : kKml20;
    head += kFolderStart;
    AppendName(head, headName_);
    head += kNameEnd;
    if (firstTime_) {
        head += "          <TimeSpan><begin>";
        AppendTime(head, *firstTime_);
        head += "</begin><end>";
        AppendTime(head, *lastTime_);
        head += "</end></TimeSpan>\r\n";
    }
    head += "\r\n";
    out_.Write(head);

    const std::shared_ptr<TReadFile> spool = scratch_->Done();
    scratch_.reset();
    TSpoolReader records(*spool, 0);
    char kind;
    std::string_view text;
    std::uint64_t at = 0;
    while (records.Next(kind, text)) {
        if (host_)
            host_->EndIfStopped();
        if (kind == static_cast<char>(TRecord::Body))
            out_.WriteThrough(text);
        else if (kind == static_cast<char>(TRecord::LineEnd)) {
            TLine line{std::string(text.substr(sizeof line.Begin)), 0};
            std::memcpy(&line.Begin, text.data(), sizeof line.Begin);
            WriteTrack(spool, line, at);
        }
        at = records.Offset();
    }
}

// The track placemark of the line whose records run from `line.Begin` to
// `end`: its times, then its coordinates.
void TKmlDocument::WriteTrack(const std::shared_ptr<TReadFile>& spool, const TLine& line, std::uint64_t end)
{
    std::string& head = text_;
    head.assign(kLineHeadStart);
    AppendName(head, line.Name);
    head += kNameEnd;
    head += kTrackHeadEnd;
    out_.Write(head);
    for (const TRecord wanted : {TRecord::Whens, TRecord::Coords}) {
        TSpoolReader records(*spool, line.Begin, kTrackReadAhead);
        std::string_view text;
        while (records.NextOf(static_cast<char>(wanted), end, text)) {
            if (host_)
                host_->EndIfStopped();
            out_.WriteThrough(text);
        }
    }
    out_.Write(kTrackTail);
}

} // namespace wayfold
