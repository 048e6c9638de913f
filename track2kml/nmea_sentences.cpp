#include "track2kml/nmea_sentences.h"

#include "runtime/text.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace wayfold {
namespace {

// Every tag lies within a line's first nine characters.
constexpr std::size_t kTagReach = 9;

// The tag of `kind` stands at its place: compared byte for byte in an ASCII
// line (a character is a byte there), else by UTF-16 units.
inline bool TagMatches(std::string_view line, std::string_view head, bool asciiLine, const TSentenceKind& kind)
{
    const std::size_t at = kind.TagAt - 1;
    if (!asciiLine)
        return Utf16Slice(line, at, kind.Tag.size()) == kind.Tag;
    return head.size() >= at + kind.Tag.size() && head[at] == kind.Tag[0]
        && head.substr(at, kind.Tag.size()) == kind.Tag;
}

using enum TField;

// $GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W,A*6A
//  1 time  2 status  3 latitude  4 N/S  5 longitude  6 E/W  7 speed  8 course
//  9 date  10 magnetic variation  11 E/W  12 mode (one character, never tested empty)
constexpr TSentenceKind kRmc{
    .Tag = "RMC",
    .TagAt = 4,
    .OnlyWithoutGgaOrGns = true,
    .ByComma = {None, None, None, Status, Latitude, NorthSouth, Longitude, EastWest},
    .LastComma = 12,
    .ModeAfterLastComma = true,
    .TimeComma = 2,
    .DateComma = 10,
};

// $GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47
//  1 time  2 latitude  3 N/S  4 longitude  5 E/W  6 fix quality (GNS: mode letters)
//  7 satellites  8 HDOP  9 altitude; nothing after it is read
constexpr TSentenceKind GgaOrGns(std::string_view tag)
{
    return {
        .Tag = tag,
        .TagAt = 4,
        .IsGgaOrGns = true,
        .ByComma = {None, None, None, Latitude, NorthSouth, Longitude, EastWest, Mode, None, None, Altitude},
        .LastComma = 10,
        .TimeComma = 2,
    };
}
constexpr TSentenceKind kGga = GgaOrGns("GGA");
constexpr TSentenceKind kGns = GgaOrGns("GNS");

// $PTNL,GGK,102939.00,051910,5000.97323841,N,00827.62010742,E,5,09,1.9,EHT150.790,M*73
//  1 "GGK"  2 time  3 date  4 latitude  5 N/S  6 longitude  7 E/W  8 GPS quality;
//  the ellipsoidal height is not read
constexpr TSentenceKind kGgk{
    .Tag = "$PTNL,GGK",
    .ByComma = {None, None, None, None, None, Latitude, NorthSouth, Longitude, EastWest, Mode},
    .LastComma = 9,
    .TimeComma = 3,
    .DateComma = 4,
    .DateMonthFirst = true,
};

// GGA first: the sentence most logs are made of.
constexpr const TSentenceKind* kSentenceKinds[] = {&kGga, &kRmc, &kGns, &kGgk};

} // namespace

const TSentenceKind* RecogniseSentence(std::string_view line, bool asciiLine, bool hasGgaOrGns)
{
    if (line.empty() || line[0] != '$')
        return nullptr;
    const std::string_view head = line.substr(0, kTagReach);
    for (const TSentenceKind* kind : kSentenceKinds) {
        if (kind->OnlyWithoutGgaOrGns && hasGgaOrGns)
            continue;
        if (TagMatches(line, head, asciiLine, *kind))
            return kind;
    }
    return nullptr;
}

namespace {

// One bit for each comma among the sixteen bytes at `p`.
unsigned CommaBits(const char* p)
{
#if defined(__SSE2__)
    return byte_search::Matches<','>(p);
#else
    unsigned bits = 0;
    for (unsigned i = 0; i < 16; ++i)
        bits |= static_cast<unsigned>(p[i] == ',') << i;
    return bits;
#endif
}

} // namespace

// Sixteen bytes a step, one step a comma within them: the line may be read
// past its end (the read-ahead rule).
TTimeFields SentenceTimeFields(TPaddedView line, const TSentenceKind& kind, bool withDate)
{
    TTimeFields fields;
    const int last = withDate && kind.DateComma > kind.TimeComma ? kind.DateComma : kind.TimeComma;
    // The common case: the time right after a six-character address ("$GPGGA,").
    constexpr std::size_t kAddress = 6;
    if (last == 2 && kind.TimeComma == 2 && line.size() > kAddress && line[kAddress] == ',' && line[1] != ','
        && line[2] != ',') { // "$" and the tag's three letters hold no comma
        const char* const start = line.data() + kAddress + 1;
        const char* const comma = FindFirstOf<','>(start, line.data() + line.size());
        if (comma != line.data() + line.size())
            fields.Time = std::string_view(start, static_cast<std::size_t>(comma - start));
        return fields;
    }
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const char* fieldStart = begin;
    int commas = 0;
    for (const char* block = begin; block < end && commas < last; block += 16) {
        unsigned bits = CommaBits(block);
        if (end - block < 16)
            bits &= (1u << (end - block)) - 1;
        for (; bits != 0; bits &= bits - 1) {
            const char* const comma = block + std::countr_zero(bits);
            ++commas;
            if (commas == kind.TimeComma)
                fields.Time = std::string_view(fieldStart, static_cast<std::size_t>(comma - fieldStart));
            if (commas == kind.DateComma)
                fields.Date = std::string_view(fieldStart, static_cast<std::size_t>(comma - fieldStart));
            if (commas == last)
                break;
            fieldStart = comma + 1;
        }
    }
    return fields;
}

std::optional<TPaddedView> SentenceField(TPaddedView line, const TSentenceKind& kind, TField field)
{
    std::optional<TPaddedView> found;
    WalkSentence(line, kind, [&](TField at, TPaddedView text) {
        if (at == field)
            found = text;
        return !found;
    });
    return found;
}

} // namespace wayfold
