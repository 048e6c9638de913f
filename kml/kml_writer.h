// The KML 2.0 document of a track log, streamed one line per position: a line
// form (one line track) or a point form (one placemark per position). UTF-8
// without byte-order mark, CR LF after every line.
#pragma once

#include "conversion/conversion_frame.h"
#include "conversion/conversion_host.h"
#include "conversion/messages.h"
#include "conversion/options.h"
#include "kml/track_point.h"
#include "runtime/fixed_format.h"
#include "runtime/output_file.h"

#include "runtime/read_file.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold {

// A KML document beside its input, and the question before one is replaced.
inline constexpr TOutputKind kKmlOutput{".kml", messages::kTrackOverwriteCaption, messages::kTrackOverwriteQuestion};

// The document being written: its file, its form, the positions written so
// far, and a buffer of the writer's own in which each piece is formatted
// before it is written.
//
// With times, the document is KML 2.2 with Google's extension: the folder
// spans the first time to the last, every placemark has its time stamp, and
// beside each line a track placemark holds the line's timed positions as a
// gx:Track, all its times before all its coordinates (the order Google
// Earth draws). The span and the tracks are known only at the end, so the
// body goes to a scratch file beside the output as it is written, and the
// tail writes the head, then the body read back, each track's times and
// coordinates read back once more each: nothing grows with the track.
class TKmlDocument {
public:
    // `host`, where given, is asked for a stop at once while the scratch file
    // is read back (its reading is the conversion's longest loop after the
    // input's).
    TKmlDocument(TOutputFile& out, TDisplayForm form, bool times = false, const TConversionHost* host = nullptr)
        : out_(out), form_(form), times_(times), host_(host)
    {
    }

    // `baseName` is UTF-8.
    void WriteHead(std::string_view baseName);
    // A point form's placemark without a name of its own is named by its
    // number and its label.
    void WritePoint(const TTrackPoint& point);
    void WriteTail();

    // A document of several lines and points (a GPX's tracks, routes and
    // waypoints): the folder alone, then lines and placemarks in any order,
    // in the line form's and the point form's styles; then WriteTail.
    void WriteFolderHead(std::string_view baseName);
    void BeginLine(std::string_view name);
    void EndLine();
    // A placemark, whatever the document's form, named as the point form names them.
    void WritePlacemark(const TTrackPoint& point);
    bool LineOpen() const { return lineOpen_; }

    // 64 bits: no log is long enough to overflow it.
    std::uint64_t PointCount() const { return pointCount_; }

    // The earliest and latest time written; none without a time (the
    // document is then the one written without times, byte for byte).
    const std::optional<TTrackTime>& FirstTime() const { return firstTime_; }
    const std::optional<TTrackTime>& LastTime() const { return lastTime_; }

    // Where a "lon,lat,alt" triple's commas are, from its start.
    struct TTripleCommas {
        std::size_t First = 0;
        std::size_t Second = 0;
    };

private:
    // The body as it goes to the scratch file, in records: text to copy; a
    // line's times and coordinates, for its track; a line's end, where its
    // track placemark is written.
    enum class TRecord : char { Body = 'B', Whens = 'W', Coords = 'C', LineEnd = 'E' };
    struct TLine {
        std::string Name;        // as given, UTF-8
        std::uint64_t Begin = 0; // its first record in the scratch file
        bool HasTime = false;    // a track placemark is written
    };

    void Write(std::string_view text);
    void AddTimed(const TTrackTime& time, std::string_view triple, const TTripleCommas& commas);
    void NoteTime(const TTrackTime& time);
    void AppendTime(std::string& out, const TTrackTime& time);
    void AppendTimeStamp(std::string& line, const TTrackPoint& point);
    void AddRecord(TRecord kind, std::string_view text);
    void FlushRecords();
    void FlushSpool();
    void WriteTimedDocument();
    void WriteTrack(const std::shared_ptr<TReadFile>& spool, const TLine& line, std::uint64_t end);

    TOutputFile& out_;
    TDisplayForm form_;
    bool times_;
    const TConversionHost* host_;
    std::uint64_t pointCount_ = 0;
    bool lineOpen_ = false;
    std::string text_;

    // With times only.
    std::string headName_;
    std::optional<TReadFile::TScratchFill> scratch_;
    std::uint64_t spooled_ = 0; // bytes handed to the scratch file
    std::string spool_;         // records not yet handed to it
    // Text written in place, with room for a piece more than a record holds
    // (a position's three numbers of kMaxFixedLength at most and their tags,
    // or a piece of body text).
    class TBlock {
    public:
        static constexpr std::size_t kHolds = 1 << 16;     // before it is made a record
        static constexpr std::size_t kLargestPiece = 4096; // of body text copied in; a longer one is a record
        char* End() { return text_.get() + size_; }
        void SetEnd(char* end) { size_ = static_cast<std::size_t>(end - text_.get()); }
        std::string_view Text() const { return {text_.get(), size_}; }
        void Clear() { size_ = 0; }

    private:
        static constexpr std::size_t kRoom = kHolds + kLargestPiece + 3 * kMaxFixedLength + 256;
        std::unique_ptr<char[]> text_{new char[kRoom]};
        std::size_t size_ = 0;
    };
    TBlock body_;   // body text not yet made a record
    TBlock whens_;  // the open line's times, not yet a record
    TBlock coords_; // and its coordinates
    TTimeText timeText_;
    TLine line_; // the open line
    std::optional<TTrackTime> firstTime_;
    std::optional<TTrackTime> lastTime_;
};

} // namespace wayfold
