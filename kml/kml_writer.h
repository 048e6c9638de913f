// The KML 2.0 document of a track log, streamed one line per position: a line
// form (one line track) or a point form (one placemark per position). UTF-8
// without byte-order mark, CR LF after every line.
#pragma once

#include "conversion/conversion_frame.h"
#include "conversion/messages.h"
#include "conversion/options.h"
#include "kml/track_point.h"
#include "runtime/output_file.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace wayfold {

// A KML document beside its input, and the question before one is replaced.
inline constexpr TOutputKind kKmlOutput{".kml", messages::kTrackOverwriteCaption, messages::kTrackOverwriteQuestion};

// The document being written: its file, its form, the positions written so
// far, and a buffer of the writer's own in which each piece is formatted
// before it is written.
class TKmlDocument {
public:
    TKmlDocument(TOutputFile& out, TDisplayForm form) : out_(out), form_(form) {}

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

private:
    TOutputFile& out_;
    TDisplayForm form_;
    std::uint64_t pointCount_ = 0;
    bool lineOpen_ = false;
    std::string text_;
};

} // namespace wayfold
