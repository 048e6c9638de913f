/*
 * Decodes a FIT byte stream item by item and gives its positions and timer stops to a TFitSink.
 * Feed completes the item carried over from earlier blocks, then FeedWhole takes those that lie
 * whole in the new one; both ask Needed for a length and pass the item to Take, which acts by
 * stage_. The stage runs Header, Data, Crc, then Header again for a following file, until
 * something sets Stopped. Earlier definitions give the length and layout of later data, so bytes
 * must come in file order, with Finish after the last.
 */
#include "fit2kml/fit_reader.h"

#include "runtime/code_page.h"

#include <algorithm>
#include <cstring>

namespace wayfold {
namespace {

// Entry n is the CRC of the single byte n, computed at compile time, low bit first. Byte 1 goes
// 0xA001, 0xF001, 0xD801 and so on, to 0xC0C1 after eight steps.
constexpr std::array<std::uint16_t, 256> kCrcTable = [] {
    std::array<std::uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        std::uint16_t crc = static_cast<std::uint16_t>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>(crc & 1 ? crc >> 1 ^ 0xA001 : crc >> 1);
        table[byte] = crc;
    }
    return table;
}();

// Can be continued: the CRC of one run of bytes, passed in as `crc` for the next, gives the CRC of
// both together. Take relies on this to add one message at a time.
std::uint16_t Crc(std::uint16_t crc, const unsigned char* bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        crc = static_cast<std::uint16_t>(crc >> 8 ^ kCrcTable[(crc ^ bytes[i]) & 0xFF]);
    return crc;
}

std::uint16_t Little16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Little32(const unsigned char* p)
{
    // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
        | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t Read16(const unsigned char* p, bool big)
{
    return big ? static_cast<std::uint16_t>(p[0] << 8 | p[1]) : Little16(p);
}
std::uint32_t Read32(const unsigned char* p, bool big)
{
    return big ? static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16
            | static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3])
               : Little32(p);
}

// The size of a base type (its number in the low 5 bits); 0 for none.
std::size_t BaseTypeSize(unsigned char baseType)
{
    constexpr std::array<unsigned char, 17> kSizes{1, 1, 1, 2, 2, 4, 4, 1, 4, 8, 1, 2, 4, 1, 8, 8, 8};
    const unsigned number = baseType & 0x1F;
    // 0x85 & 0x1F = 5 gives 4 bytes. A number past the table gives 0, which matches no wanted
    // size, so such a field is skipped but still counted in the offsets.
    return number < kSizes.size() ? kSizes[number] : 0;
}
constexpr unsigned char kStringType = 7;

constexpr std::uint16_t kRecord = 20;
constexpr std::uint16_t kEvent = 21;
constexpr std::uint16_t kLocation = 29;
constexpr unsigned char kTimestampField = 253;

constexpr std::uint32_t kInvalidSemicircles = 0x7FFFFFFF;
constexpr double kDegreesPerSemicircle = 180.0 / 2147483648.0;

// The degrees of a latitude or longitude in semicircles; false for the
// invalid value, and for a latitude off the globe.
bool Degrees(std::uint32_t raw, bool latitude, double& degrees)
{
    if (raw == kInvalidSemicircles)
        return false;
    // The signed cast gives south and west: 0x40000000 is 90 degrees, 0xC0000000 is -90. A
    // longitude needs no range test, as 32 signed bits span exactly -180 to just under 180.
    degrees = static_cast<std::int32_t>(raw) * kDegreesPerSemicircle;
    return !latitude || (degrees >= -90 && degrees <= 90);
}

// `bytes` up to its first NUL, each byte that begins no valid UTF-8
// character replaced by U+FFFD.
std::string_view ValidName(std::string_view bytes, std::string& scratch)
{
    bytes = bytes.substr(0, std::min(bytes.find('\0'), bytes.size()));
    if (IsValidUtf8(bytes))
        return bytes;
    scratch.clear();
    for (std::size_t at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        // Only a guess from the lead byte: a stray continuation byte gets 2 here and is then
        // turned down by IsValidUtf8. A character cut off by the end fails the size test, since
        // substr clips it.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        const std::string_view character = bytes.substr(at, length);
        if (character.size() == length && IsValidUtf8(character)) {
            scratch += character;
            at += length;
        } else {
            scratch += "\xEF\xBF\xBD";
            // Steps over one byte only, so a valid character right after a bad byte is kept.
            ++at;
        }
    }
    return scratch;
}

} // namespace

std::uint16_t FitCrc(std::uint16_t crc, std::string_view bytes)
{
    return Crc(crc, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// May answer in steps, and each answer is a lower bound of the final length. Callers ask again
// once they hold that many bytes, and can refuse an overrun before the whole item has come.
std::size_t TFitReader::Needed(const unsigned char* bytes, std::size_t available) const
{
    if (available == 0)
        return 1;
    switch (stage_) {
    case TStage::Header:
        return bytes[0] == 12 || bytes[0] == 14 ? bytes[0] : 1; // a header of another size: refused whole
    case TStage::Crc:
        return 2;
    case TStage::Stopped:
        return 1;
    case TStage::Data:
        break;
    }
    const unsigned char header = bytes[0];
    if ((header & 0xC0) == 0x40) { // a definition
        if (available < 6)
            return 6;
        // Two fields give 6 + 3 * 2 = 12 bytes. With developer fields the byte at index 12 is
        // their count, so 13 bytes must be held before it is read; one such field makes 12 + 1 + 3
        // = 16.
        std::size_t length = 6 + 3 * std::size_t{bytes[5]};
        if (header & 0x20) {
            if (available <= length)
                return length + 1;
            length += 1 + 3 * std::size_t{bytes[length]};
        }
        return length;
    }
    // A compressed header has room for local types 0 to 3 only: 0xA5 >> 5 & 3 = 1, and its low 5
    // bits are time. TakeData must pick the definition in the same way, or lengths and offsets
    // would disagree.
    const TDefinition& definition = definitions_[header & 0x80 ? header >> 5 & 3 : header & 0x0F];
    return definition.Defined ? 1 + definition.Size : 1; // undefined: refused alone
}

bool TFitReader::Take(const unsigned char* bytes, std::size_t length)
{
    switch (stage_) {
    case TStage::Header:
        TakeHeader(bytes, length);
        return true;
    case TStage::Crc:
        return TakeCrc(bytes);
    case TStage::Stopped:
        return true;
    case TStage::Data:
        break;
    }
    const unsigned char header = bytes[0];
    if ((header & 0xC0) == 0x40) {
        TakeDefinition(bytes);
    } else if (!definitions_[header & 0x80 ? header >> 5 & 3 : header & 0x0F].Defined) {
        Damaged(TFitDamage::UndefinedType, true);
        return true;
    } else {
        TakeData(bytes);
    }
    if (stage_ == TStage::Stopped)
        return true;
    crc_ = Crc(crc_, bytes, length);
    // Cannot wrap: Feed and FeedWhole stop at an item longer than dataLeft_ before it gets here.
    dataLeft_ -= static_cast<std::uint32_t>(length);
    if (dataLeft_ == 0)
        stage_ = TStage::Crc;
    return true;
}

void TFitReader::TakeHeader(const unsigned char* bytes, std::size_t length)
{
    if (length < 12 || std::memcmp(bytes + 8, ".FIT", 4) != 0) {
        // After a file that was read, these bytes are damage; as the first bytes they only leave
        // files_ at 0, and IsFit answers false.
        if (files_ > 0)
            Damaged(TFitDamage::NextHeader, true);
        stage_ = TStage::Stopped;
        return;
    }
    ++files_;
    if (length == 14) {
        const std::uint16_t stored = Little16(bytes + 12);
        if (stored != 0 && stored != Crc(0, bytes, 12))
            Damaged(TFitDamage::HeaderCrc, false);
    }
    // The file's CRC covers the whole header, the header's own CRC bytes included.
    crc_ = Crc(0, bytes, length);
    dataLeft_ = Little32(bytes + 4);
    noDataSize_ = dataLeft_ == 0;
    // Local types and the time base belong to one file: a following file must define its own
    // before its data can be read.
    definitions_ = {};
    hasTime_ = false;
    stage_ = dataLeft_ > 0 ? TStage::Data : TStage::Crc;
}

void TFitReader::TakeDefinition(const unsigned char* bytes)
{
    if (bytes[2] > 1) {
        Damaged(TFitDamage::Definition, true);
        return;
    }
    // Filled apart and stored whole at the end, so a redefined local type keeps no field offsets
    // of the definition it replaces.
    TDefinition definition;
    definition.Defined = true;
    definition.BigEndian = bytes[2] == 1;
    definition.Global = Read16(bytes + 3, definition.BigEndian);
    const std::size_t fields = bytes[5];
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < fields; ++i) {
        const unsigned char* field = bytes + 6 + 3 * i;
        const unsigned char number = field[0], size = field[1], baseType = field[2];
        const auto at = static_cast<std::int32_t>(offset);
        // Advances for each field, read or not, since the fields after it depend on it. Sizes 4, 4
        // and 2 lie at 0, 4 and 8 and make 10 bytes of data.
        offset += size;
        const std::size_t typeSize = BaseTypeSize(baseType);
        // Both sizes must agree: an 8-byte field of a 4-byte type, an array of two, is passed
        // over.
        const auto is = [&](std::size_t wanted) { return size == wanted && typeSize == wanted; };
        if (number == kTimestampField) {
            if (is(4))
                definition.Time = at;
            continue;
        }
        switch (definition.Global) {
        case kRecord:
            if (number == 0 && is(4))
                definition.Latitude = at;
            else if (number == 1 && is(4))
                definition.Longitude = at;
            else if (number == 2 && is(2))
                definition.Altitude = at;
            else if (number == 78 && is(4))
                definition.EnhancedAltitude = at;
            break;
        case kEvent:
            if (number == 0 && is(1))
                definition.Event = at;
            else if (number == 1 && is(1))
                definition.EventType = at;
            break;
        case kLocation:
            // Text may have any length but 0, so its size is kept instead of being compared with a
            // fixed one.
            if (number == 0 && (baseType & 0x1F) == kStringType && size > 0) {
                definition.Name = at;
                definition.NameSize = size;
            } else if (number == 1 && is(4)) {
                definition.Latitude = at;
            } else if (number == 2 && is(4)) {
                definition.Longitude = at;
            } else if (number == 4 && is(2)) {
                definition.Altitude = at;
            }
            break;
        default:
            break;
        }
    }
    if (bytes[0] & 0x20) { // developer fields: only their sizes matter
        const unsigned char* developer = bytes + 6 + 3 * fields;
        // The size is the middle byte of each three, after the count byte. These bytes must be in
        // Size, or the next message would be sought too early.
        for (std::size_t i = 0; i < developer[0]; ++i)
            offset += developer[1 + 3 * i + 1];
    }
    definition.Size = offset;
    definitions_[bytes[0] & 0x0F] = definition;
}

// Reads fields without bounds checks: the callers hold 1 + Size bytes, and each offset came from
// the same definition.
void TFitReader::TakeData(const unsigned char* bytes)
{
    const unsigned char header = bytes[0];
    const bool compressed = header & 0x80;
    const TDefinition& definition = definitions_[compressed ? header >> 5 & 3 : header & 0x0F];
    const unsigned char* data = bytes + 1;
    const bool big = definition.BigEndian;
    TFitPoint point;
    // Done before the message's kind is looked at, so that messages giving no position still move
    // the time on which compressed headers build. A valid timestamp field wins over the header's
    // bits.
    if (definition.Time >= 0 && Read32(data + definition.Time, big) != 0xFFFFFFFF) {
        lastTime_ = Read32(data + definition.Time, big);
        hasTime_ = true;
        point.Time = lastTime_;
        point.HasTime = true;
    } else if (compressed && hasTime_) {
        // The low 5 bits count on from the last time's, rolling over at 32.
        const std::uint32_t offset = header & 0x1F;
        // With a last time of 100, base is 96 and its low bits are 4: an offset of 10 gives 106,
        // while 2 is below 4 and so has rolled over, giving 96 + 32 + 2 = 130.
        const std::uint32_t base = lastTime_ & ~std::uint32_t{0x1F};
        lastTime_ = offset >= (lastTime_ & 0x1F) ? base + offset : base + 0x20 + offset;
        point.Time = lastTime_;
        point.HasTime = true;
    }
    switch (definition.Global) {
    case kEvent:
        if (definition.Event >= 0 && definition.EventType >= 0 && data[definition.Event] == 0) {
            const unsigned char type = data[definition.EventType];
            if (type == 1 || type == 4 || type == 8 || type == 9)
                sink_.StopTimer();
        }
        return;
    case kRecord:
    case kLocation:
        break;
    default:
        return;
    }
    // A message lacking either coordinate gives no point at all; its time has been kept above.
    if (definition.Latitude < 0 || definition.Longitude < 0
        || !Degrees(Read32(data + definition.Latitude, big), true, point.Latitude)
        || !Degrees(Read32(data + definition.Longitude, big), false, point.Longitude))
        return;
    // The 32-bit altitude is preferred, and the 16-bit one serves where it is absent or invalid. A
    // raw 2600 is 2600 / 5 - 500 = 20 m.
    if (definition.EnhancedAltitude >= 0 && Read32(data + definition.EnhancedAltitude, big) != 0xFFFFFFFF) {
        point.Altitude = Read32(data + definition.EnhancedAltitude, big) / 5.0 - 500;
        point.HasAltitude = true;
    } else if (definition.Altitude >= 0 && Read16(data + definition.Altitude, big) != 0xFFFF) {
        point.Altitude = Read16(data + definition.Altitude, big) / 5.0 - 500;
        point.HasAltitude = true;
    }
    if (definition.Global == kLocation) {
        point.Kind = TFitKind::Location;
        // The name is a view into the message's bytes or into name_, both of which later input may
        // overwrite; a sink that keeps it must copy it.
        if (definition.Name >= 0)
            point.Name = ValidName(
                std::string_view(reinterpret_cast<const char*>(data + definition.Name), definition.NameSize), name_);
    }
    sink_.Add(point);
}

bool TFitReader::TakeCrc(const unsigned char* bytes)
{
    if (Little16(bytes) == crc_) {
        stage_ = TStage::Header; // another file may follow
        return true;
    }
    if (noDataSize_) {
        // A device that died before it wrote the data size: its messages
        // follow, up to the end of the bytes.
        noDataSize_ = false;
        Damaged(TFitDamage::DataSize, false);
        // The size is unknown, so the largest count keeps the overrun test from ending the reading
        // early. crc_ still holds the header's CRC.
        dataLeft_ = 0xFFFFFFFF;
        stage_ = TStage::Data;
        // The two bytes are not consumed: the caller offers them again, now as the start of the
        // first message.
        return false;
    }
    Damaged(TFitDamage::FileCrc, false);
    stage_ = TStage::Header;
    return true;
}

void TFitReader::Damaged(TFitDamage damage, bool ends)
{
    // Later damage does not replace the first: after DataSize, the CutShort that Finish reports
    // leaves DataSize standing.
    if (damage_ == TFitDamage::None)
        damage_ = damage;
    if (ends)
        stage_ = TStage::Stopped;
}

std::size_t TFitReader::FeedWhole(const unsigned char* bytes, std::size_t size)
{
    std::size_t at = 0;
    while (stage_ != TStage::Stopped) {
        const std::size_t needed = Needed(bytes + at, size - at);
        // Tested before asking whether the bytes are at hand, so a message that cannot fit its
        // file is refused now, not carried to the next block.
        if (stage_ == TStage::Data && needed > dataLeft_) {
            Damaged(TFitDamage::Overrun, true);
            break;
        }
        if (needed > size - at)
            break;
        if (Take(bytes + at, needed))
            at += needed;
    }
    return at;
}

bool TFitReader::Feed(std::string_view text)
{
    auto bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t size = text.size();
    // An item begun in an earlier block: completed from this one, a step
    // at a time, as its length becomes known.
    while (!carry_.empty() && stage_ != TStage::Stopped) {
        // Fetched anew on each pass, because append and erase change carry_ and may move its
        // bytes.
        const auto held = reinterpret_cast<const unsigned char*>(carry_.data());
        const std::size_t needed = Needed(held, carry_.size());
        if (stage_ == TStage::Data && needed > dataLeft_) {
            Damaged(TFitDamage::Overrun, true);
            break;
        }
        if (needed <= carry_.size()) {
            if (Take(held, needed)) // else the bytes held begin another item
                carry_.erase(0, needed);
            continue;
        }
        if (size == 0)
            return true;
        // Takes only what the current step lacks. With 4 bytes held of a two-field definition, 2
        // come first to reach 6, then 6 more to reach 12; what follows is read straight from the
        // block.
        const std::size_t taken = std::min(needed - carry_.size(), size);
        carry_.append(reinterpret_cast<const char*>(bytes), taken);
        bytes += taken;
        size -= taken;
    }
    if (stage_ == TStage::Stopped) {
        carry_.clear();
        return false;
    }
    const std::size_t taken = FeedWhole(bytes, size);
    if (stage_ == TStage::Stopped)
        return false;
    // carry_ is empty here, so it receives just the unfinished item at the block's end.
    carry_.append(reinterpret_cast<const char*>(bytes + taken), size - taken);
    return true;
}

void TFitReader::Finish()
{
    if (stage_ == TStage::Stopped)
        return;
    switch (stage_) {
    case TStage::Header:
        // Ending right after a complete file is the normal end. Held bytes are a header cut short,
        // which is damage only if a file came before.
        if (!carry_.empty() && files_ > 0)
            Damaged(TFitDamage::NextHeader, true);
        break;
    case TStage::Data:
        Damaged(TFitDamage::CutShort, true);
        break;
    case TStage::Crc:
        Damaged(TFitDamage::MissingCrc, true);
        break;
    case TStage::Stopped:
        break;
    }
    carry_.clear();
    // A further Finish does nothing, and a further Feed returns false.
    stage_ = TStage::Stopped;
}

} // namespace wayfold
