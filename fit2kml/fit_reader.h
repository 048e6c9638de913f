// Pulls the positions out of a FIT file (what watches and bike computers
// save) as its bytes stream by, in flat memory: nothing is held but the 16
// local definitions and, where a message runs from one block into the next,
// that one message (at most 130,051 bytes).
//
//   a file:      header | data (the header's data size) | CRC-16 of both; another file may follow
//   header:      0 its size (12 or 14)  1 protocol  2-3 profile  4-7 data size (little-endian)
//                8-11 ".FIT"  12-13 CRC-16 of bytes 0-11 (a 14-byte header; 0: not computed)
//   a message:   a header byte, then a definition or data
//     normal:      bit 7 0, bit 6 definition, bit 5 developer fields (of a definition), bits 0-3 local type
//     compressed:  bit 7 1, bits 5-6 local type, bits 0-4 the time's low 5 bits (data only)
//   definition:  0 reserved  1 architecture (0 little-endian, 1 big)  2-3 global message number
//                4 field count, then 3 bytes a field: number, size, base type;
//                with developer fields: their count, then 3 bytes each (number, size, index)
//   data:        the fields' bytes in their definition's order, then the developer fields'
//
// What is read of the data (all else goes by on its size):
//   20 record:    0 position_lat, 1 position_long (sint32, semicircles: × 180 / 2^31 degrees),
//                 2 altitude (uint16, value / 5 − 500 m), 78 enhanced_altitude (uint32, the same)
//   21 event:     0 event (0: timer), 1 event_type (0 start; 1 stop, 4 stop_all, 8 stop_disable,
//                 9 stop_disable_all: the timer stops)
//   29 location:  0 name (UTF-8), 1 position_lat, 2 position_long, 4 altitude
//   any message:  253 timestamp (uint32, seconds since 1989-12-31T00:00:00Z), the time a
//                 compressed header counts on from
// A field is read only where its size is its type's and its base type is of
// that size; an invalid value (0x7FFFFFFF a latitude, 0xFFFF an altitude)
// gives none.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wayfold {

// FIT time 0, in seconds since 1970-01-01T00:00:00Z.
inline constexpr std::int64_t kFitEpochUnixSeconds = 631065600;

enum class TFitKind { Record, Location };

struct TFitPoint {
    TFitKind Kind = TFitKind::Record;
    double Latitude = 0;
    double Longitude = 0;
    double Altitude = 0; // metres; 0 without one
    bool HasAltitude = false;
    // Seconds since 1989-12-31T00:00:00Z: the message's timestamp, or the
    // time its compressed header gives.
    std::uint32_t Time = 0;
    bool HasTime = false;
    std::string_view Name; // a location's, valid UTF-8; empty for a record
};

class TFitSink {
public:
    virtual ~TFitSink() = default;
    // A position, in file order; the name lasts until the call returns.
    virtual void Add(const TFitPoint& point) = 0;
    // The timer stopped: the track's stretch ends here.
    virtual void StopTimer() = 0;
};

// The first damage a reading found. The positions before it were given; a
// wrong CRC (header or file) is found once all its file was read, and the
// reading goes on; the others end it.
enum class TFitDamage {
    None,
    HeaderCrc,     // a header's CRC is neither 0 nor its bytes'
    FileCrc,       // a file's CRC is not its bytes'
    MissingCrc,    // the bytes end where a file's CRC should be
    DataSize,      // a data size of 0 (a header never finished), data after it: read to the end
    CutShort,      // the bytes end inside the data (a data size past the end, a file cut short)
    Overrun,       // a message runs past its file's data
    UndefinedType, // data of a local type that no definition gave
    Definition,    // a definition of an architecture that is neither 0 nor 1
    NextHeader,    // after a file, bytes that are no FIT header
};

class TFitReader {
public:
    explicit TFitReader(TFitSink& sink) : sink_(sink) {}

    // The file's next bytes, a block of any size. False once no later byte
    // can change what is read (no FIT, or damage that ends the reading).
    bool Feed(std::string_view bytes);
    // The end of the bytes.
    void Finish();

    // Whether the bytes began with a FIT header (false until its 12 bytes came).
    bool IsFit() const { return files_ > 0; }
    TFitDamage Damage() const { return damage_; }

private:
    enum class TStage { Header, Data, Crc, Stopped };

    // Where a definition's fields lie in its data; -1 where it has none.
    struct TDefinition {
        bool Defined = false;
        bool BigEndian = false;
        std::uint16_t Global = 0;
        std::uint32_t Size = 0; // of its data, developer fields included
        std::int32_t Latitude = -1, Longitude = -1, Altitude = -1, EnhancedAltitude = -1, Time = -1;
        std::int32_t Event = -1, EventType = -1, Name = -1;
        std::uint8_t NameSize = 0;
    };

    // The length of the item that starts at `bytes` (`available` of them
    // at hand), or where that is not known yet, a length greater than
    // `available` that must come first.
    std::size_t Needed(const unsigned char* bytes, std::size_t available) const;
    // Takes the whole item at `bytes`; false where it turned out to be the
    // start of another (the "CRC" after a data size of 0 is data).
    bool Take(const unsigned char* bytes, std::size_t length);
    void TakeHeader(const unsigned char* bytes, std::size_t length);
    void TakeDefinition(const unsigned char* bytes);
    void TakeData(const unsigned char* bytes);
    bool TakeCrc(const unsigned char* bytes);
    void Damaged(TFitDamage damage, bool ends);
    // Feeds items whole from `bytes`; returns how many bytes it took.
    std::size_t FeedWhole(const unsigned char* bytes, std::size_t size);

    TFitSink& sink_;
    TStage stage_ = TStage::Header;
    TFitDamage damage_ = TFitDamage::None;
    std::uint64_t files_ = 0;
    std::uint32_t dataLeft_ = 0; // of the current file's data
    bool noDataSize_ = false;    // its header says 0
    std::uint16_t crc_ = 0;      // of the current file so far
    std::uint32_t lastTime_ = 0; // the last timestamp, for compressed headers
    bool hasTime_ = false;
    std::array<TDefinition, 16> definitions_{};
    std::string carry_; // an item begun in an earlier block
    std::string name_;  // a location's name made valid UTF-8
};

// The FIT CRC-16 (CRC-16/ARC: polynomial 0x8005 reflected, from 0) of
// `bytes`, continuing from `crc`.
std::uint16_t FitCrc(std::uint16_t crc, std::string_view bytes);

} // namespace wayfold
