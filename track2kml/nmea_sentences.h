// The NMEA sentence kinds the track run reads, as one table: how each is
// recognised and which field each comma ends. The reader fills a point from
// it, and the pre-scan finds the GGA/GNS altitude through the same rows, so a
// new sentence kind is one row.
#pragma once

#include <optional>
#include <string_view>

namespace wayfold {

enum class TField { None, Status, Latitude, NorthSouth, Longitude, EastWest, Mode, Altitude };

struct TSentenceKind {
    std::string_view Tag;      // these characters ...
    std::size_t TagAt;         // ... from this one on (counted from 1, in UTF-16 code units;
                               // every tag ends within the first nine)
    bool OnlyWithoutGgaOrGns;  // RMC: read only while the file holds no GGA or GNS
    bool IsGgaOrGns;           // the pre-scan's kinds: they carry the altitude
    TField ByComma[13];        // the field that the n-th comma ends
    int LastComma;             // reading stops here
    bool ModeAfterLastComma;   // RMC: the one character after the last comma
};

// The kind of a line that starts with "$", or none.
const TSentenceKind* RecogniseSentence(std::string_view line, bool hasGgaOrGns);

// The text of `field` in a sentence of `kind`: up to the comma that ends it;
// none when the line ends before that comma.
std::optional<std::string_view> SentenceField(std::string_view line, const TSentenceKind& kind, TField field);

} // namespace wayfold
