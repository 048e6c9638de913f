// The NMEA sentence kinds the track run reads, as one table: how each is
// recognised and which field each comma ends. The reader fills a point from
// it, and the pre-scan finds the GGA/GNS altitude through the same rows, so a
// new sentence kind is one row.
#pragma once

#include "runtime/byte_search.h"
#include "runtime/padded_text.h"
#include "runtime/text.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace wayfold {

enum class TField { None, Status, Latitude, NorthSouth, Longitude, EastWest, Mode, Altitude };

struct TSentenceKind {
    std::string_view Tag;             // these characters ...
    std::size_t TagAt = 1;            // ... from this one on (counted from 1, in UTF-16 code units;
                                      // every tag ends within the first nine)
    bool OnlyWithoutGgaOrGns = false; // RMC: read only while the file holds no GGA or GNS
    bool IsGgaOrGns = false;          // the pre-scan's kinds: they carry the altitude
    TField ByComma[13] = {};          // the field that the n-th comma ends; None after the last named
    int LastComma = 0;                // reading stops here
    bool ModeAfterLastComma = false;  // RMC: the one character after the last comma
    // The commas that end the time of day and the date (0: none), read only
    // where times are asked for; GGK's date is mmddyy, RMC's ddmmyy.
    int TimeComma = 0;
    int DateComma = 0;
    bool DateMonthFirst = false;
};

// A sentence's time of day and date fields as written; empty where it has
// none or the line ends before them.
struct TTimeFields {
    std::string_view Time;
    std::string_view Date;
};
// Without `withDate`, the time of day alone.
TTimeFields SentenceTimeFields(TPaddedView line, const TSentenceKind& kind, bool withDate = true);

// The kind of a line that starts with "$", or none. `asciiLine`: its reader
// found all of it ASCII, so that its tag is compared byte for byte; any other
// line is compared by UTF-16 units.
const TSentenceKind* RecogniseSentence(std::string_view line, bool asciiLine, bool hasGgaOrGns);

// Walks the fields of a sentence of `kind` up to its last comma, calling
// `visit(field, text)` for every field the table names: the text up to the
// comma that ends it (RMC's mode: the one character after its last comma).
// The field after the last comma runs into the checksum and is never read.
// `visit` returns false to stop the walk.
template <typename Visit>
void WalkSentence(TPaddedView line, const TSentenceKind& kind, Visit&& visit)
{
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const char* fieldStart = begin;
    for (int commas = 1; commas <= kind.LastComma; ++commas) {
        const char* const comma = FindFirstOf<','>(fieldStart, end);
        if (comma == end)
            return;
        if (commas == kind.LastComma && kind.ModeAfterLastComma) {
            const std::size_t at = comma + 1 - begin;
            visit(TField::Mode, line.substr(at, CharacterAt(line, at).size()));
            return;
        }
        const TField field = kind.ByComma[commas];
        if (field != TField::None && !visit(field, line.Part(fieldStart, comma - fieldStart)))
            return;
        fieldStart = comma + 1;
    }
}

// The text of `field` in a sentence of `kind`: up to the comma that ends it;
// none when the line ends before that comma.
std::optional<TPaddedView> SentenceField(TPaddedView line, const TSentenceKind& kind, TField field);

} // namespace wayfold
